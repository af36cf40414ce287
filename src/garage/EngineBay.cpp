/*
 * Presents a car's engine bay as three dialogs, an overview, a tuning view and a spare parts list,
 * with state_ choosing the one handed out. A layout worked out from the current parts places the
 * overview's pictures, screws and click zones, and RefreshFromCar applies it again after the car
 * has changed. The dialogs hold plain pointers to bitmaps, many of them owned here, so replacing
 * an owned bitmap means updating the dialog's pointer too. The overview has to be built before the
 * tuning view, which starts from its configuration. Tune changes go through SetTuneLevel, which
 * keeps the car, the engine sound, the animation speed and the knob in step.
 */
#include "garage/EngineBay.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/State.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/AssetLookups.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace {

constexpr SDL_Color kButtonText{0, 0, 0, 255};
constexpr SDL_Color kButtonFace{144, 144, 144, 255};
constexpr SDL_Color kButtonBorder{0, 0, 0, 255};

// The places of the screen in each art.
struct BayRects {
    // RectsFor fills this struct by position, so the order of the fields matters. The first three
    // buttons belong to the overview, the last three to the tuning view; bordered becomes the
    // dialog's panels.
    SDL_Rect dialog, tune, parts, done, retard, advance, tuningDone;
    std::vector<SDL_Rect> bordered;
};

// In the DOS art the buttons lie inside the dialog's rectangle. In the other art the sidebar
// stands beside it: the dialog ends at x 224 and the sidebar buttons start at x 243.
BayRects RectsFor(bool dos) {
    if (dos)
        return {{96, 9, 200, 175}, {111, 158, 40, 12}, {176, 158, 40, 12}, {242, 158, 40, 12},
                {202, 58, 14, 20}, {202, 89, 14, 20},  {177, 158, 40, 12}, {{96, 9, 200, 175}}};
    return {{24, 0, 200, 189}, {243, 31, 39, 9},
            {243, 90, 39, 9},  {243, 150, 39, 9},
            {98, 9, 10, 11},   {143, 9, 10, 11},
            {243, 90, 39, 9},  {{28, 4, 193, 181}, {225, 1, 71, 189}, {223, 0, 2, 187}}};
}

SDL_Rect ToSdl(const BayRect& r) {
    return {r.x, r.y, r.w, r.h};
}

SDL_Rect EntryRect(const BayEntry& e) {
    return {e.x, e.y, e.w, e.h};
}

// The bitmap belongs to the asset manager and may be in use elsewhere, so code that hides or
// changes a picture works on its own copy. Null comes back when there is no asset manager.
Bitmap* Picture(AssetManager* assets, int picture) {
    return assets ? assets->GetAsset(Asset{kAssetPlain, 1, picture, 0}) : nullptr;
}

Bitmap* DosPicture(AssetManager* assets, int picture) {
    return assets ? assets->GetDosLib2Picture(picture, Palette12{}, false) : nullptr;
}

// An image entry can exist without a bitmap, as when a part has no picture, so all three steps are
// tested in turn.
bool ShowsPicture(const DialogImage* image) {
    return image && image->bitmap && image->bitmap->HasSurface();
}

// The screw picture holds three stacked states in the Amiga art; the DOS art has one picture
// per state.
int ScrewSourceHeight(BayPictureSize size, bool dos) {
    // A stacked picture 27 pixels high, for example, gives 9 for one state, while in the DOS art
    // 27 stays 27.
    return dos ? size.h : size.h / 3;
}

ButtonConfig BayButton(const SDL_Rect& rect, const std::string& text, int id) {
    ButtonConfig b;
    b.rect = rect;
    b.text = text;
    b.id = id;
    b.textColor = kButtonText;
    b.faceColor = kButtonFace;
    b.borderColor = kButtonBorder;
    return b;
}

// The three sidebar buttons of a bay view. The DOS sidebar picture already shows them, so
// there they are drawn transparent; elsewhere each shows its part of the sidebar picture.
void AddSidebarButtons(DialogConfig& config, const std::array<const char*, 3>& names,
                       const std::array<SDL_Rect, 3>& places, const std::array<SDL_Rect, 3>& sources,
                       bool dos, Bitmap* sidebar, int defaultButton, int cancelButton) {
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The id equals the position in the list, so the handlers' 0, 1 and 2 follow the order of
        // the names passed in.
        ButtonConfig b = BayButton(places[k], names[k], i);
        b.isDefault = i == defaultButton;
        b.isCancel = i == cancelButton;
        if (dos) {
            b.transparent = true;
        } else if (sidebar) {
            b.image = sidebar;
            b.imageSource = sources[k];
        }
        config.buttons.push_back(b);
    }
}

} // namespace

// Reads all three carburettor places, even those beyond the car's slots; whether they are shown or
// can be clicked is decided elsewhere.
BayParts BayPartsFromCar(const Car& car) {
    BayParts parts;
    parts.engineType = car.GetEngineType();
    parts.manifoldKind = car.GetManifoldType();
    for (int c = 0; c < 3; ++c)
        parts.carburetorKinds[static_cast<std::size_t>(c)] = car.GetCarburetorAt(c).type;
    return parts;
}

// These names are the keys of the overview's images. BuildOverview stores under them and the later
// updates search by them, so a change here reaches both sides.
std::string BayPartImageName(int slot) {
    if (slot == kBaySlotEngine)
        return "engine_body";
    if (slot == kBaySlotManifold)
        return "manifold_body";
    return "carb_body_" + std::to_string(slot - kBaySlotCarburetor0);
}

// A missing picture has size 0 by 0, so the layout can still be worked out without it.
BayPictureSize BayPictureSizeOf(AssetManager* assets, int picture) {
    const Bitmap* bitmap = Picture(assets, picture);
    if (!bitmap)
        return {};
    const SDL_Rect r = bitmap->GetSurfaceRect();
    return {r.w, r.h};
}

BayLayout LayoutFor(AssetManager& assets, const BayParts& parts) {
    return BuildBayLayout(
        parts, [&assets](int picture) { return BayPictureSizeOf(&assets, picture); }, IsGame1DosArt());
}

// The order of the calls matters: BuildTuning copies the overview's configuration, and
// SetTuneLevel comes last so that it finds the animations and the knob. Without a car the overview
// is built for one carburettor slot.
EngineBay::EngineBay(int tuneLevel, State& state, std::function<void(int)> onButton,
                     std::function<void(Zone&)> onHover, std::function<void(Zone&)> onZoneClick,
                     std::function<BayParts()> partsSource)
    : gameState_(state), tuneLevel_(tuneLevel), tuneFraction_(static_cast<float>(tuneLevel)),
      onButton_(std::move(onButton)), onHover_(std::move(onHover)), onZoneClick_(std::move(onZoneClick)),
      partsSource_(std::move(partsSource)) {
    const Car* car = CurrentCar();
    BuildOverview(CurrentLayout(), car ? car->GetCarburetorSlots() : 1);
    BuildTuning();
    // -1 lies outside 0..12, so whatever level follows counts as a change.
    InitPartsDialog();
    // The stored level is set apart from the argument so that the clamp and the car see it.
    tuneLevel_ = -1;
    SetTuneLevel(tuneLevel);
}

// Stops the engine loop if this object has started it, since nothing would be left to do so
// afterwards.
EngineBay::~EngineBay() {
    UpdateTuneSound(false);
}

Car* EngineBay::CurrentCar() const {
    return gameState_.GetCurrentCar();
}

AssetManager* EngineBay::Assets() const {
    return gameState_.GetAssetManager();
}

bool EngineBay::DosArt() const {
    return IsGame1DosArt();
}

// Builds the dialog in full from the layout: zones, buttons, pictures, then visibility. Every slot
// and screw gets an entry even when it has nothing to show, so that later updates only alter
// entries and never add them.
void EngineBay::BuildOverview(const BayLayout& layout, int carburetorSlots) {
    AssetManager* assets = Assets();
    const bool dos = DosArt();
    const BayRects rects = RectsFor(dos);

    DialogConfig config;
    config.font = assets ? assets->GetMainFont() : nullptr;
    config.rect = rects.dialog;
    config.fillColor = {0, 0, 0, 255};
    config.borderColor = {0, 0, 0, 0};
    config.panels = rects.bordered;

    config.zones.emplace_back("tune", "Tune", rects.tune.x, rects.tune.y, rects.tune.w, rects.tune.h, true);
    config.zones.emplace_back("parts", "Parts", rects.parts.x, rects.parts.y, rects.parts.w, rects.parts.h,
                              true);
    config.zones.emplace_back("done", "Done", rects.done.x, rects.done.y, rects.done.w, rects.done.h, true);
    // The zones from here on run from the front of the engine to the back: screws, wire,
    // carburettors, manifold, engine. This is the reverse of the picture layers 5, 4, 3 and 2
    // except that the wire comes before the carburettors.
    for (int s = 0; s < kBayScrewCount; ++s) {
        const BayPoint p = layout.screws[static_cast<std::size_t>(s)];
        const BayRect r = ScrewZoneRect(p.x, p.y, dos);
        config.zones.emplace_back("screw_" + std::to_string(s), "Screw", r.x, r.y, r.w, r.h, true);
    }
    const BayEntry& wire = layout.entries[kBayWireAttached];
    config.zones.emplace_back("wire_0", "Wire", wire.x, wire.y, wire.w, wire.h, true);
    // All the carburettor zones are created, but only those within the car's slots are enabled:
    // with two slots the third stays off until RefreshFromCar finds more.
    for (int slot = kBaySlotCarburetor0; slot < kBaySlotCount; ++slot) {
        const BayEntry& e = layout.entries[static_cast<std::size_t>(slot)];
        config.zones.emplace_back("part_" + std::to_string(slot), "Carburetor", e.x, e.y, e.w, e.h,
                                  slot - kBaySlotCarburetor0 < carburetorSlots);
    }
    const BayEntry& manifold = layout.entries[kBaySlotManifold];
    // This id and the engine's are spelled out, while the updates build them from the slot number,
    // so they must agree with kBaySlotManifold and kBaySlotEngine.
    config.zones.emplace_back("part_1", "Manifold", manifold.x, manifold.y, manifold.w, manifold.h, true);
    const BayEntry& engine = layout.entries[kBaySlotEngine];
    config.zones.emplace_back("part_0", "Engine", engine.x, engine.y, engine.w, engine.h, true);

    Bitmap* sidebar = dos ? nullptr : Picture(assets, 295);
    // The sidebar picture is drawn from (225, 0), so a button's source is its place less that
    // corner: Tune at (243, 31) takes its face from (18, 31). Tune is the default button and Done
    // the cancel button.
    AddSidebarButtons(config, {"Tune", "Parts", "Done"}, {rects.tune, rects.parts, rects.done},
                      {{{18, 31, 39, 9}, {18, 90, 39, 9}, {18, 150, 39, 9}}}, dos, sidebar, 0, 2);
    // The callback holds this, so the object must stay at its address for as long as the dialog
    // can call it.
    config.onButtonPressed = [this](int index) { OnOverviewButton(index); };
    config.onZoneHover = onHover_ ? onHover_ : [](Zone& zone) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Engine Bay Zone Hover: %s (Zone ID: %s)",
                    zone.GetText().c_str(), zone.GetId().c_str());
    };
    config.onZoneClick = onZoneClick_;

    if (dos) {
        config.images["background"] = {DosPicture(assets, 69), {96, 9, 200, 143}, 0, {0, 0, 0, 0}};
        config.images["button_sidebar"] = {DosPicture(assets, 222), {96, 148, 200, 36}, 1, {0, 0, 0, 0}};
    } else {
        config.images["background"] = {Picture(assets, 288), rects.dialog, 0, {0, 0, 0, 0}};
        Bitmap* side = Picture(assets, 295);
        // This size is used only when the sidebar picture is missing; otherwise its own size is
        // taken.
        SDL_Rect at{225, 0, 71, 190};
        if (side && side->HasSurface())
            at = {225, 0, side->GetSurfaceRect().w, side->GetSurfaceRect().h};
        config.images["button_sidebar"] = {side, at, 1, {0, 0, 0, 0}};
    }

    for (int slot = 0; slot < kBaySlotCount; ++slot) {
        const BayEntry& e = layout.entries[static_cast<std::size_t>(slot)];
        // Each slot has its own copy because visibility is kept in the bitmap. Two equal
        // carburettors may use the same picture, and hiding a shared one would hide both.
        auto& own = partBitmaps_[static_cast<std::size_t>(slot)];
        own.reset();
        if (const Bitmap* shared = Picture(assets, e.picture); shared && shared->GetSurface())
            own = std::make_unique<Bitmap>(*shared);
        const int layer = slot < kBaySlotCarburetor0 ? 2 : 4;
        // The entry is made even with a null bitmap, so that SetPartPicture can find it and fill
        // it later.
        config.images[BayPartImageName(slot)] = {own.get(), EntryRect(e), layer, {0, 0, 0, 0}};
    }
    wireBitmap_.reset();
    if (const Bitmap* shared = Picture(assets, wire.picture); shared && shared->GetSurface())
        wireBitmap_ = std::make_unique<Bitmap>(*shared);
    config.images["engine_wire"] = {wireBitmap_.get(), EntryRect(wire), 3, {0, 0, 0, 0}};

    const Bitmap* screw = Picture(assets, 294);
    for (int s = 0; s < kBayScrewCount; ++s) {
        auto& own = screwBitmaps_[static_cast<std::size_t>(s)];
        // A missing screw picture gives an empty bitmap, not null. The code below and the later
        // updates use these pointers without a test and depend on that.
        own = screw && screw->GetSurface() ? std::make_unique<Bitmap>(*screw) : std::make_unique<Bitmap>();
        const SDL_Rect full = own->GetSurfaceRect();
        // The size kept is that of the whole picture, with all its stacked states; the height of
        // one state is worked out from it when needed.
        screwSizes_[static_cast<std::size_t>(s)] = {full.w, full.h};
        const int h = ScrewSourceHeight({full.w, full.h}, dos);
        const BayPoint p = layout.screws[static_cast<std::size_t>(s)];
        // The layout point is the screw's lower left corner, so the picture starts h above it. The
        // source takes the topmost state.
        config.images["screw_" + std::to_string(s)] = {
            own.get(), {p.x, p.y - h, full.w, h}, 5, {0, 0, full.w, h}};
    }

    overview_ = std::make_unique<Dialog>(std::move(config));

    // A new dialog shows everything; a carburettor shows only when mounted and a screw only
    // when its part can hold it.
    const Car* car = CurrentCar();
    // Without a car no carburettor is shown, although its zone and image exist.
    for (int c = 0; c < 3; ++c)
        if (Bitmap* b = partBitmaps_[static_cast<std::size_t>(kBaySlotCarburetor0 + c)].get())
            b->SetVisible(car && car->HasCarburetorAt(c));
    for (int s = 0; s < kBayScrewCount; ++s) {
        // From screw 3 on, the screws go round the three carburettors: 3 and 6 belong to the
        // first, 4 and 7 to the second, 5 and 8 to the third. For the first three screws c is -1
        // and is never used, as s < 3 decides first.
        const int c = s - 3 >= 0 ? (s - 3) % 3 : -1;
        const bool shown = s < 3 || (car && car->HasCarburetorAt(c) && BayScrewExists(s, dos));
        screwBitmaps_[static_cast<std::size_t>(s)]->SetVisible(shown);
    }
}

// Starts from a copy of the overview's configuration, so the font, colours, panels and zone
// callbacks carry over; images, buttons and zones are emptied and filled anew.
void EngineBay::BuildTuning() {
    AssetManager* assets = Assets();
    const bool dos = DosArt();
    const BayRects rects = RectsFor(dos);
    DialogConfig config = overview_->GetConfig();
    config.images.clear();
    config.buttons.clear();
    config.zones.clear();
    config.zones.emplace_back("retard", "Retard", rects.retard.x, rects.retard.y, rects.retard.w,
                              rects.retard.h, true);
    config.zones.emplace_back("advance", "Advance", rects.advance.x, rects.advance.y, rects.advance.w,
                              rects.advance.h, true);
    config.zones.emplace_back("done_tune", "Done", rects.parts.x, rects.parts.y, rects.parts.w, rects.parts.h,
                              true);

    Bitmap* sidebar = dos ? nullptr : Picture(assets, 324);
    // Done is both the default and the cancel button here.
    AddSidebarButtons(config, {"Retard", "Advance", "Done"},
                      {rects.retard, rects.advance, rects.tuningDone},
                      {{{98, 9, 10, 11}, {143, 9, 10, 11}, {18, 150, 39, 9}}}, dos, sidebar, 2, 2);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Tuning buttons created:");
    for (std::size_t i = 0; i < config.buttons.size(); ++i)
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  Button %zu: %s (index: %d)", i,
                    config.buttons[i].text.c_str(), config.buttons[i].id);
    config.onButtonPressed = [this](int index) { OnTuningButton(index); };

    for (auto& b : tuningBitmaps_)
        b.reset();
    // The array is filled from the front and a missing picture takes no place, so an index says
    // nothing about which picture it holds. Look pictures up by image name instead.
    std::size_t next = 0;
    auto animated = [&](const std::string& name, const Bitmap* picture, const SDL_Rect& at, int layer,
                        const std::function<void(AnimatedBitmap&)>& setUp) {
        // Without a picture or a free place no image is added under this name, which is why
        // SetTuneLevel tests what FindImage returns.
        if (!picture || !picture->GetSurface() || next >= tuningBitmaps_.size())
            return;
        // The dialog gets only a plain pointer, so the bitmap must move into tuningBitmaps_ to
        // stay alive.
        auto bitmap = std::make_unique<AnimatedBitmap>(*picture, at);
        setUp(*bitmap);
        bitmap->Play();
        config.images[name] = {bitmap.get(), at, layer, {0, 0, 0, 0}};
        tuningBitmaps_[next++] = std::move(bitmap);
    };
    if (dos) {
        config.images["background"] = {DosPicture(assets, 71), {96, 9, 200, 175}, 0, {0, 0, 0, 0}};
        const Bitmap* strobe = DosPicture(assets, 75);
        animated("dos_strobe", strobe, {160, 52, 16, 94}, 5, [](AnimatedBitmap& b) {
            // The three frames lie side by side, 16 pixels wide each, and cover x 0 to 47. The
            // knob below is cut from the same picture starting at x 48.
            b.SetFrames({{0, 0, 16, 94}, {16, 0, 16, 94}, {32, 0, 16, 94}});
            // This speed stays fixed, because SetTuneLevel does not name the strobe among the
            // animations it changes.
            b.SetFrameDuration(0.054945f);
        });
        if (strobe && strobe->GetSurface() && next < tuningBitmaps_.size()) {
            auto knob = std::make_unique<Bitmap>(*strobe);
            config.images["tune_knob"] = {knob.get(), {176, 75, 8, 11}, 6, {48, 0, 8, 11}};
            tuningBitmaps_[next++] = std::move(knob);
        }
    } else {
        config.images["background"] = {Picture(assets, 288), rects.dialog, 0, {0, 0, 0, 0}};
        Bitmap* side = Picture(assets, 324);
        SDL_Rect at{225, 0, 71, 190};
        if (side && side->HasSurface())
            at = {225, 0, side->GetSurfaceRect().w, side->GetSurfaceRect().h};
        config.images["button_sidebar_done"] = {side, at, 1, {0, 0, 0, 0}};
        config.images["tuning_gadget"] = {Picture(assets, 369), {98, 9, 56, 11}, 3, {0, 0, 0, 0}};
        config.images["engine_backdrop"] = {Picture(assets, 317), {34, 31, 168, 152}, 2, {0, 0, 0, 0}};
        struct Part {
            const char* name;
            int picture;
            SDL_Rect at;
        };
        // The picture number is also the key for FindAnimationDef, so the two cannot be changed
        // separately.
        static const Part kParts[6] = {{"engine_tune_animation", 273, {65, 37, 86, 53}},
                                       {"left_piston_animation", 274, {53, 68, 42, 55}},
                                       {"right_piston_animation", 275, {134, 68, 41, 54}},
                                       {"crank_animation", 276, {79, 122, 71, 33}},
                                       {"flywheel_animation", 277, {148, 122, 43, 34}},
                                       {"cam_animation", 278, {95, 109, 39, 14}}};
        for (const Part& p : kParts)
            animated(p.name, Picture(assets, p.picture), p.at, 5, [&p](AnimatedBitmap& b) {
                b.SetAnimation(FindAnimationDef(static_cast<std::uint16_t>(p.picture)));
            });
        // x 124 is the knob's place for level 8, as (8 + 54) * 2 = 124; the constructor's
        // SetTuneLevel moves it to the real level.
        config.images["tune_knob"] = {Picture(assets, 370), {124, 22, 16, 10}, 5, {0, 0, 0, 0}};
    }
    tuning_ = std::make_unique<Dialog>(std::move(config));
}

// Unlike the other two dialogs, this one takes nothing from the car or the layout, so
// RefreshFromCar has no need to touch it.
void EngineBay::InitPartsDialog() {
    AssetManager* assets = Assets();
    DialogConfig config;
    config.font = assets ? assets->GetMainFont() : nullptr;
    config.rect = {36, 26, 260, 136};
    config.fillColor = {0, 208, 0, 255};
    config.borderColor = {0, 111, 239, 255};
    config.panels = {{37, 27, 246, 95}, {37, 123, 246, 40}};
    config.fills = {{40, 39, 240, 1}};
    config.texts.push_back({{28, 30, 193, 10}, "Spare parts", {255, 255, 255, 255}, true});
    ButtonConfig change = BayButton({70, 138, 66, 16}, "Change", 0);
    change.isDefault = true;
    ButtonConfig forget = BayButton({171, 138, 66, 16}, "Forget it", 1);
    forget.isCancel = true;
    config.buttons = {change, forget};
    config.onButtonPressed = [this](int index) {
        if (index == 0) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Change part selected");
        } else if (index == 1) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Forget it selected");
            SwitchToState(kOverview);
        }
    };
    ListDialogConfig list;
    list.items = {"Engine Block", "Carburetor", "Exhaust", "Transmission", "Tires",   "Brakes",
                  "Suspension",   "Radiator",   "Battery", "Alternator",   "Starter", "Fuel Pump"};
    list.listRect = {40, 40, 242, 80};
    list.selectionRect = {39, 127, 242, 12};
    list.topButtonRect = {298, 40, 15, 15};
    list.upButtonRect = {298, 56, 15, 15};
    list.downButtonRect = {298, 131, 15, 15};
    list.bottomButtonRect = {298, 147, 15, 15};
    list.onSelect = [](int index) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Parts dialog: Selected part index=%d", index);
    };
    parts_ = std::make_unique<ListDialog>(std::move(config), std::move(list));
}

// Asking for the current state does nothing, so the sound is not disturbed.
void EngineBay::SwitchToState(int state) {
    if (state == state_)
        return;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "EngineBay::SwitchToState: %d -> %d", state_, state);
    // The state must be set before the sound is updated, since UpdateTuneSound starts the loop
    // only when state_ is already kTuning.
    state_ = state;
    UpdateTuneSound(state == kTuning);
}

// Unlike the Done button of the tuning view, this goes back without telling the onButton_
// receiver.
void EngineBay::ResetToOverview() {
    state_ = kOverview;
    UpdateTuneSound(false);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "EngineBay::ResetToOverview: Reset to overview state");
}

// Any state other than tuning or parts gives the overview. The dialog stays owned by this object.
Dialog* EngineBay::CurrentDialog() {
    if (state_ == kTuning)
        return tuning_.get();
    if (state_ == kParts)
        return parts_.get();
    return overview_.get();
}

// Only passes the index on: pressing Tune or Parts changes no state here, so the receiver has to
// call SwitchToState itself.
void EngineBay::OnOverviewButton(int index) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "=== OVERVIEW BUTTON CALLBACK ===");
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Overview button index: %d", index);
    if (index == 0)
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Tune button pressed in overview");
    if (onButton_) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Calling original buttonCallback from overview");
        // A local copy is called, so the function object lives until the call returns even if the
        // receiver lets go of the original.
        auto callback = onButton_;
        callback(index);
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "=== END OVERVIEW BUTTON CALLBACK ===");
}

// Retard and Advance are handled here without telling the receiver. Done, and an index that is not
// known, are passed on.
void EngineBay::OnTuningButton(int index) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "=== TUNING BUTTON CALLBACK ===");
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "tunelevel %d, buttonIndex: %d", tuneLevel_, index);
    switch (index) {
    case 0:
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Retard button pressed - decreasing tune level");
        SetTuneLevel(tuneLevel_ - 1);
        break;
    case 1:
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Advance button pressed - increasing tune level");
        SetTuneLevel(tuneLevel_ + 1);
        break;
    case 2:
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Done button pressed - switching back to overview");
        SwitchToState(kOverview);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Current state after switch: %d", state_);
        if (onButton_) {
            auto callback = onButton_;
            // 99 keeps this Done apart from the overview's buttons 0 to 2. The view is already the
            // overview by now, so a receiver that switches state has the last word.
            callback(99);
        }
        break;
    default:
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Unknown button index: %d", index);
        if (onButton_) {
            auto callback = onButton_;
            callback(index);
        }
        break;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "=== END TUNING BUTTON CALLBACK ===");
}

// Starts, adjusts or stops the loop according to the state and tuneSoundPlaying_. A request for
// sound outside the tuning view ends in the stopping branch, so callers need not check the state
// first.
void EngineBay::UpdateTuneSound(bool active) {
    AssetManager* assets = Assets();
    AudioManager* audio = assets ? assets->GetAudio() : nullptr;
    if (!audio)
        return;
    if (active && state_ == kTuning) {
        if (!tuneSoundPlaying_) {
            // The audio gets the level relative to 8: levels 0, 8 and 12 become -8, 0 and 4.
            audio->StartTuneLoop(tuneLevel_ - 8);
            tuneSoundPlaying_ = true;
        } else {
            audio->SetTuneLoop(tuneLevel_ - 8);
        }
    } else if (tuneSoundPlaying_) {
        audio->StopTuneLoop();
        tuneSoundPlaying_ = false;
    }
}

// Clamps first, so stepping past either end with the buttons just stays at 0 or 12. The sound is
// touched only on a real change, while the car, the animations and the knob are set every time.
void EngineBay::SetTuneLevel(int level) {
    if (level < 0 || level > 12)
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "EngineBay::SetTuneLevel: level %d outside 0..12, clamped",
                    level);
    level = std::clamp(level, 0, 12);
    const bool changed = level != tuneLevel_;
    tuneLevel_ = level;
    // Level 12 gives 0.75, so the frame duration 1 - tuneFraction_ runs from 1 at level 0 down to
    // 0.25 and never reaches zero.
    tuneFraction_ = static_cast<float>(level) * 0.0625f;
    if (changed)
        UpdateTuneSound(true);
    if (Car* car = CurrentCar())
        car->SetTuneLevel(level);
    if (!tuning_)
        return;
    // The DOS view has no images under these names, so there the loop changes nothing.
    for (const char* name : {"engine_tune_animation", "left_piston_animation", "right_piston_animation",
                             "crank_animation", "flywheel_animation", "cam_animation"})
        if (DialogImage* image = tuning_->FindImage(name))
            if (auto* animation = dynamic_cast<AnimatedBitmap*>(image->bitmap))
                animation->SetFrameDuration(1.0f - tuneFraction_);
    if (DialogImage* knob = tuning_->FindImage("tune_knob")) {
        if (DosArt())
            knob->dest = {176, 75 + (level - 8) * 2, 8, 11};
        else
            knob->dest.x = (level + 54) * 2;
    }
}

// Without a car nothing counts as fitted, whereas IsSlotAvailable then says yes to every slot.
bool EngineBay::IsPartFitted(int slot) const {
    const Car* car = CurrentCar();
    if (!car)
        return false;
    if (slot == kBaySlotEngine)
        return car->IsEngineFitted();
    if (slot == kBaySlotManifold)
        return car->IsManifoldFitted();
    return car->HasCarburetorAt(slot - kBaySlotCarburetor0);
}

// The engine and manifold places exist on every car; only carburettor places can be lacking. With
// two slots the first two pass and the third does not.
bool EngineBay::IsSlotAvailable(int slot) const {
    const Car* car = CurrentCar();
    if (slot < kBaySlotCarburetor0 || !car)
        return true;
    return slot - kBaySlotCarburetor0 < car->GetCarburetorSlots();
}

// Hiding always works, but showing also needs the slot to exist on the car, so a caller cannot
// bring up a carburettor the manifold has no place for.
void EngineBay::SetPartVisible(int slot, bool visible) {
    if (!overview_)
        return;
    DialogImage* image = overview_->FindImage(BayPartImageName(slot));
    if (!ShowsPicture(image))
        return;
    image->bitmap->SetVisible(visible && IsSlotAvailable(slot));
}

void EngineBay::SetPartPicture(int slot, int picture) {
    if (!overview_ || slot < 0 || slot >= kBaySlotCount)
        return;
    DialogImage* image = overview_->FindImage(BayPartImageName(slot));
    if (!image)
        return;
    auto& own = partBitmaps_[static_cast<std::size_t>(slot)];
    const Bitmap* shared = Picture(Assets(), picture);
    // The new copy takes over the old one's visibility. If there was no bitmap before, it starts
    // hidden and needs SetPartVisible to appear.
    const bool visible = own && own->IsVisible();
    if (!shared || !shared->GetSurface()) {
        own.reset();
    } else {
        own = std::make_unique<Bitmap>(*shared);
        own->SetVisible(visible);
    }
    // Replacing the copy has destroyed the old bitmap the image pointed to, so this line must
    // follow in both branches.
    image->bitmap = own.get();
}

void EngineBay::SetWirePicture(int picture, const BayRect& rect) {
    if (!overview_)
        return;
    DialogImage* image = overview_->FindImage("engine_wire");
    if (!image)
        return;
    const Bitmap* shared = Picture(Assets(), picture);
    // The wire counts as visible when it had no bitmap, the opposite of SetPartPicture's rule.
    const bool visible = !wireBitmap_ || wireBitmap_->IsVisible();
    if (!shared || !shared->GetSurface()) {
        wireBitmap_.reset();
    } else {
        wireBitmap_ = std::make_unique<Bitmap>(*shared);
        wireBitmap_->SetVisible(visible);
    }
    image->bitmap = wireBitmap_.get();
    image->dest = ToSdl(rect);
    image->source = {0, 0, 0, 0};
}

// This only hides and never shows anything again; RefreshFromCar does that when the car gains
// slots.
void EngineBay::HideUnavailableCarburetors() {
    if (!overview_)
        return;
    for (int slot = kBaySlotCarburetor0; slot < kBaySlotCount; ++slot) {
        if (IsSlotAvailable(slot))
            continue;
        if (DialogImage* image = overview_->FindImage(BayPartImageName(slot)); image && image->bitmap)
            image->bitmap->SetVisible(false);
        const int c = slot - kBaySlotCarburetor0;
        // Each carburettor c has two screws, 3 + c and 6 + c, so the second one takes screws 4 and
        // 7 with it.
        for (int screw : {3 + c, 6 + c})
            screwBitmaps_[static_cast<std::size_t>(screw)]->SetVisible(false);
    }
}

// Moves the part and screw zones only. Pictures and the enabled flags stay as they are, which
// RefreshFromCar sets as well.
void EngineBay::UpdateZoneRects() {
    if (!overview_)
        return;
    const BayLayout layout = CurrentLayout();
    for (int slot = 0; slot < kBaySlotCount; ++slot)
        if (Zone* zone = overview_->FindZone("part_" + std::to_string(slot))) {
            const BayEntry& e = layout.entries[static_cast<std::size_t>(slot)];
            zone->SetRect(e.x, e.y, e.w, e.h);
        }
    const bool dos = DosArt();
    for (int s = 0; s < kBayScrewCount; ++s)
        if (Zone* zone = overview_->FindZone("screw_" + std::to_string(s))) {
            const BayPoint p = layout.screws[static_cast<std::size_t>(s)];
            const BayRect r = ScrewZoneRect(p.x, p.y, dos);
            zone->SetRect(r.x, r.y, r.w, r.h);
        }
}

// A parts source given to the constructor goes before the car, so the layout can show parts that
// differ from those the car reports.
BayParts EngineBay::CurrentBayParts() const {
    if (partsSource_)
        return partsSource_();
    if (const Car* car = CurrentCar())
        return BayPartsFromCar(*car);
    return {};
}

BayLayout EngineBay::CurrentLayout() const {
    AssetManager* assets = Assets();
    // Without assets there are no pictures to measure, so the layout is built with an empty size
    // function.
    if (!assets)
        return BuildBayLayout(CurrentBayParts(), {}, DosArt());
    return LayoutFor(*assets, CurrentBayParts());
}

// The layout is worked out anew on each call, so the point follows the current parts and not the
// picture last placed.
BayPoint EngineBay::ScrewPosition(int screw) const {
    if (screw < 0 || screw >= kBayScrewCount)
        return {};
    return CurrentLayout().screws[static_cast<std::size_t>(screw)];
}

Bitmap* EngineBay::ScrewBitmap(int screw) {
    if (screw < 0 || screw >= kBayScrewCount)
        return nullptr;
    return screwBitmaps_[static_cast<std::size_t>(screw)].get();
}

// The pointer is good only until SetPartPicture or RefreshFromCar gives the slot a new bitmap, so
// do not keep it.
Bitmap* EngineBay::PartBitmap(int slot) const {
    if (slot < 0 || slot >= kBaySlotCount)
        return nullptr;
    return partBitmaps_[static_cast<std::size_t>(slot)].get();
}

BayPictureSize EngineBay::ScrewSize(int screw) const {
    if (screw < 0 || screw >= kBayScrewCount)
        return {};
    return screwSizes_[static_cast<std::size_t>(screw)];
}

void EngineBay::SetScrewPicture(int screw, const Bitmap* picture) {
    Bitmap* own = ScrewBitmap(screw);
    if (!own || !picture || !picture->GetSurface())
        return;
    const bool visible = own->IsVisible();
    // Copies into the existing bitmap instead of replacing it, so the overview's pointer stays
    // valid. The visibility is put back in case the copy changed it.
    own->CopyFrom(picture);
    own->SetVisible(visible);
}

// Brings the whole overview in line with the car and its layout; without a car it leaves
// everything as it was.
void EngineBay::RefreshFromCar() {
    const Car* car = CurrentCar();
    if (!car || !overview_)
        return;
    SetTuneLevel(car->GetTuneLevel());
    const BayLayout layout = CurrentLayout();
    const int slots = car->GetCarburetorSlots();
    const bool dos = DosArt();
    for (int slot = 0; slot < kBaySlotCount; ++slot) {
        const BayEntry& e = layout.entries[static_cast<std::size_t>(slot)];
        SetPartPicture(slot, e.picture);
        // Must come after SetPartPicture, which carries over the old visibility and knows nothing
        // of whether the part is fitted.
        SetPartVisible(slot, IsPartFitted(slot));
        if (DialogImage* image = overview_->FindImage(BayPartImageName(slot))) {
            image->dest = EntryRect(e);
            image->source = {0, 0, 0, 0};
        }
        if (Zone* zone = overview_->FindZone("part_" + std::to_string(slot))) {
            zone->SetRect(e.x, e.y, e.w, e.h);
            zone->SetEnabled(slot < kBaySlotCarburetor0 || slot - kBaySlotCarburetor0 < slots);
        }
    }
    if (DialogImage* wire = overview_->FindImage("engine_wire"))
        wire->source = {0, 0, 0, 0};
    for (int s = 0; s < kBayScrewCount; ++s) {
        const int slot = BaySlotOfScrew(s);
        // A screw in use keeps its zone enabled even while its part is off the car; the picture
        // needs the part to be fitted as well.
        const bool inUse =
            slot < kBaySlotCarburetor0 || (slot - kBaySlotCarburetor0 < slots && BayScrewExists(s, dos));
        const BayPoint p = layout.screws[static_cast<std::size_t>(s)];
        if (Zone* zone = overview_->FindZone("screw_" + std::to_string(s))) {
            const BayRect r = ScrewZoneRect(p.x, p.y, dos);
            zone->SetRect(r.x, r.y, r.w, r.h);
            zone->SetEnabled(inUse);
        }
        Bitmap* own = screwBitmaps_[static_cast<std::size_t>(s)].get();
        own->SetVisible(inUse && IsPartFitted(slot));
        if (DialogImage* image = overview_->FindImage("screw_" + std::to_string(s))) {
            const BayPictureSize size = screwSizes_[static_cast<std::size_t>(s)];
            const int h = ScrewSourceHeight(size, dos);
            // Puts the screw back to its topmost state, whatever part of the picture was shown
            // before.
            image->source = {0, 0, size.w, h};
            image->dest = {p.x, p.y - h, size.w, h};
        }
    }
}
