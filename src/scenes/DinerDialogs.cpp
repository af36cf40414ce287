// The diner's dialogs: the engine view of the standing opponent's car, the challenge, and the
// call list of known opponents.
#include "scenes/Diner.h"

#include "app/MouseCursor.h"
#include "data/AssetManager.h"
#include "game/State.h"
#include "garage/EngineBayView.h"
#include "gfx/AssetLookups.h"
#include "scenes/DinerInternal.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"

using namespace diner;

namespace {

constexpr SDL_Color kGrey{144, 144, 144, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr SDL_Color kBlack{0, 0, 0, 255};

} // namespace

// Opens the engine view at most once per visit. StartAnimateCar clears hoodPopped_ for the next
// car, and a refused request gets a taunt instead of a dialog.
void Diner::PopHood() {
    State& state = GetState();
    const AssetManager* assets = Assets();
    const bool dosRules = assets && assets->UsesDosArt();
    // One look per opponent; by the DOS rules the King shows nobody his engine.
    if (hoodPopped_ || (dosRules && state.IsKing(opponent_)) || !opponent_ || !opponent_->car) {
        challenge_.Taunt(dosRules);
        return;
    }
    hoodPopped_ = true;
    hoodViewTimer_ = 0.0;
    if (dosRules)
        state.AddTicks(kHoodTicks);
    // dialog_ is a plain pointer into the old view, so it must be cleared before the assignment
    // below destroys that view.
    if (dialog_ && hoodView_ && dialog_ == hoodView_->GetDialog())
        dialog_ = nullptr;
    hoodView_ = std::make_unique<EngineBayView>(*opponent_->car, state, [this] { CloseHoodView(); });
    ShowDialog(hoodView_->GetDialog());
}

bool Diner::IsHoodViewOpen() const {
    return hoodView_ && hoodView_->GetDialog() && hoodView_->GetDialog()->IsOpen();
}

// Only hides the view and leaves the object in place, because this also runs as the view's own
// close callback. The next PopHood replaces it.
void Diner::CloseHoodView() {
    if (hoodView_ && hoodView_->GetDialog())
        hoodView_->GetDialog()->Hide();
    // Another dialog may be the current one by now, and that one must stay.
    if (hoodView_ && dialog_ == hoodView_->GetDialog())
        dialog_ = nullptr;
    hoodViewTimer_ = 0.0;
}

void Diner::ChallengeOpponent() {
    State& state = GetState();
    if (state.IsKing(opponent_))
        challenge_.OpenKing(LookUpMainFont());
    else
        challenge_.Open(LookUpMainFont());
    if (GetMouseCursor().UsingGamepad())
        GetMouseCursor().SnapToNearest(this);
}

// Builds the list anew on each call, so it shows the opponents known at that moment. The ticks are
// charged on opening, whether or not anybody is called afterwards.
void Diner::ShowCallListDialog() {
    State& state = GetState();
    state.UpdateCallListFlag();
    state.AddTicks(kCallListTicks);

    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = {85, 37, 235, 158};
    config.fillColor = kGrey;
    config.borderColor = kWhite;
    config.texts.push_back({{87, 40, 146, 10}, "Looking for", kWhite, true});
    config.fills = {{87, 49, 146, 1}};
    config.panels = {{86, 38, 148, 88}, {86, 126, 148, 33}};
    struct ButtonRow {
        const char* text;
        int x;
        int code;
    };
    // The third value is the code that reaches OnCallListButton: 0 calls the selected opponent and
    // is the default, 1 cancels.
    for (const ButtonRow& b : {ButtonRow{"Call", 93, 0}, ButtonRow{"Forget it", 162, 1}}) {
        ButtonConfig button;
        button.rect = {b.x, 140, 64, 14};
        button.text = b.text;
        button.id = b.code;
        button.textColor = kBlack;
        button.faceColor = kGrey;
        button.borderColor = kBlack;
        button.isDefault = b.code == 0;
        button.isCancel = b.code == 1;
        config.buttons.push_back(button);
    }
    // These rectangles repeat those of the two buttons and the four scroll buttons of the list
    // below, so a change to one must be made to the other too.
    config.zones = {
        Zone("diner_call", "Call", 93, 140, 64, 14, true),
        Zone("diner_forget_it", "Forget it", 162, 140, 64, 14, true),
        Zone("diner_scroll_top", "\\", 236, 52, 15, 15, true),
        Zone("diner_scroll_up", "[", 236, 68, 15, 15, true),
        Zone("diner_scroll_down", "]", 236, 95, 15, 15, true),
        Zone("diner_scroll_bottom", "^", 236, 111, 15, 15, true),
    };
    config.onZoneHover = [this](Zone& zone) {
        if (hud_)
            hud_->SetText(zone.GetText());
    };
    config.onButtonPressed = [this](int code) { OnCallListButton(code); };

    ListDialogConfig list;
    // The row picked later is looked up in GetKnownOpponents again, so the items must keep that
    // order.
    list.items = state.GetKnownOpponents();
    list.onSelect = [](int index) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Diner::CallList: Selected index=%d", index);
    };
    list.listRect = {95, 51, 138, 74};
    list.selectionRect = {87, 129, 146, 11};
    list.topButtonRect = {236, 52, 15, 15};
    list.upButtonRect = {236, 68, 15, 15};
    list.downButtonRect = {236, 95, 15, 15};
    list.bottomButtonRect = {236, 111, 15, 15};
    // dialog_ may still point to the previous list, which the next line destroys.
    dialog_ = nullptr;
    callList_ = std::make_unique<ListDialog>(std::move(config), std::move(list));
    ShowDialog(callList_.get());
}

// Hides the list without destroying it, since OnCallListButton calls this from a callback that the
// list itself was given.
void Diner::CloseCallList() {
    if (callList_)
        callList_->Hide();
    dialog_ = nullptr;
}

void Diner::OnCallListButton(int code) {
    if (!callList_)
        return;
    if (code == 0) {
        State& state = GetState();
        const int row = callList_->GetSelectedIndex();
        const auto& names = state.GetKnownOpponents();
        // Without a valid selected row the function returns before CloseCallList and changes
        // nothing.
        if (row < 0 || row >= static_cast<int>(names.size()))
            return;
        const std::string name = names[static_cast<std::size_t>(row)];
        Opponent* chosen = state.GetRoster().FindOpponent(name);
        // The King is looked up apart from the roster, and he is taken only if his name is the one
        // on the selected row.
        if (!chosen)
            if (Opponent* king = state.MakeKingOpponent(); king && king->name == name)
                chosen = king;
        if (!chosen)
            return;
        state.SetCurrentOpponent(chosen);
        CloseCallList();
        // A car still in front rolls off at once, without the start sound and countdown of
        // SendOpponentAway. UpdateCarAnimation sees leaving_ and starts the engine loop.
        if (carBitmap_ && !leaving_) {
            leaving_ = true;
            idleTimer_ = 0.0;
        }
        return;
    }
    CloseCallList();
}
