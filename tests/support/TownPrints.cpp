/*
 * Turns what the town scenes hold and draw into "key=value" lines on a stream. The night's printer
 * starts from the global State and finds its scene there, while the diner and ending printers are
 * handed theirs. Text passes through helpers that flatten it, so a label or bubble of several
 * lines still fills one output line, with "/" between its lines. A missing bubble, opponent or
 * sprite leaves its key with an empty value, but without a night PrintGrudgeNight prints no line
 * at all.
 */
#include "support/TownPrints.h"

#include "game/Roster.h"
#include "game/State.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/Bubble.h"
#include "gfx/Label.h"
#include "scenes/Diner.h"
#include "scenes/Ending.h"
#include "scenes/GrudgeNight.h"
#include "support/TextParts.h"

#include <string>
#include <vector>

namespace testsupport {

namespace {

// The separator depends on whether anything has been gathered yet, not on the index: {"A", "",
// "B"} gives "A//B", while an empty first line vanishes, {"", "A"} giving "A".
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += (out.empty() ? "" : "/") + line;
    return out;
}

// A hidden label counts as empty, whatever text it still holds.
std::string Shown(const Label& label) {
    return label.IsVisible() ? Joined(label.GetLines()) : "";
}

// The first sprite that is visible and has an area wins, so when both would qualify only `a` is
// reported. Null pointers are passed over.
std::string DrawnRect(const AnimatedBitmap* a, const AnimatedBitmap* b) {
    for (const AnimatedBitmap* sprite : {a, b}) {
        if (!sprite || !sprite->IsVisible())
            continue;
        const SDL_Rect r = sprite->GetRect();
        if (r.w > 0 && r.h > 0)
            return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
                   std::to_string(r.h);
    }
    return {};
}

} // namespace

void PrintGrudgeNight(std::FILE* out) {
    State& state = GetState();
    GrudgeNight* night = state.GetGrudgeNight();
    if (!night)
        return;
    const vlrace::GrudgeRun& run = night->GetRun();
    std::fprintf(out, "state.grudge_round=%d\nstate.grudge_state=%d\nstate.grudge_status=%d\n", run.round,
                 run.state, RunStatus(run));
    std::fprintf(out, "state.grudge_dial_in=%d\nstate.grudge_place=%d\n", run.dialIn, run.place);
    // "id:group" per entry, the player being -1 and an empty place -2.
    std::string field;
    for (const vlrace::GrudgeFieldEntry& entry : night->GetField())
        AppendItem(field, ",", std::to_string(entry.id) + ":" + std::to_string(entry.group));
    std::fprintf(out, "state.grudge_field=%s\n", field.c_str());
    // An index into the field, not an id, and negative when there is no partner. It has to be
    // looked up in the same field to get the id printed below.
    const int partner = FindPlayerOpponent(night->GetField());
    std::fprintf(out, "state.grudge_partner=%d\n",
                 partner >= 0 ? night->GetField()[static_cast<std::size_t>(partner)].id : -1);
    std::fprintf(out, "state.grudge_won=%d\n", state.GetReputation().grudge_won);
    // The state lines above hold in any scene; the labels below are read only while the night is
    // the current scene.
    if (state.GetCurrentScene() != night)
        return;
    std::fprintf(out, "scene.grudge_heading=%s\nscene.grudge_text=%s\n", Shown(night->GetHeading()).c_str(),
                 Shown(night->GetTextLabel()).c_str());
    std::string names;
    // Empty labels are skipped, so a position in the output is not a field index: "A", "" and "B"
    // give "A|B".
    for (int i = 0; i < kGrudgeFieldSize; ++i)
        if (const std::string name = Shown(night->GetFieldLabel(i)); !name.empty())
            names += (names.empty() ? "" : "|") + name;
    std::fprintf(out, "scene.grudge_names=%s\n", names.c_str());
    std::string standings;
    for (int i = 0; i < kGrudgeFieldSize; ++i)
        if (const std::string name = Shown(night->GetStandingLabel(i)); !name.empty())
            standings += (standings.empty() ? "" : "|") + name;
    std::fprintf(out, "scene.grudge_standings=%s\n", standings.c_str());
    std::fprintf(out, "scene.grudge_opponent=%s\nscene.grudge_model=%s\n", Shown(night->GetOpponentLabel()).c_str(),
                 Shown(night->GetModelLabel()).c_str());
    const auto& slides = night->GetSlides();
    std::fprintf(out, "scene.grudge_slides=%d/%d/%d/%d\n", slides[0], slides[1], slides[2], slides[3]);
    const Bubble* bubble = night->GetStatusBubble();
    std::string text = bubble ? bubble->GetText() : "";
    // Bubble text comes as one string with newlines in it, so it is flattened here instead of by
    // Joined. Only a null bubble is tested for; visibility is not consulted, unlike in
    // PrintEnding.
    for (char& c : text)
        if (c == '\n')
            c = '/';
    std::fprintf(out, "scene.grudge_bubble=%s\n", text.c_str());
}

void PrintDinerLife(std::FILE* out, const Diner& diner) {
    std::fprintf(out, "scene.diner_walker=%s\nscene.diner_walker_step=%d\n",
                 DrawnRect(diner.GetWalkerSprite(0), diner.GetWalkerSprite(1)).c_str(), diner.GetWalkerStep());
    std::fprintf(out, "scene.diner_window=%s\nscene.diner_window_step=%d\n",
                 DrawnRect(diner.GetWindowSprite(0), diner.GetWindowSprite(1)).c_str(), diner.GetWindowStep());
}

void PrintDinerOpponent(std::FILE* out, Diner& diner) {
    const Opponent* opponent = diner.GetCurrentOpponent();
    std::fprintf(out, "scene.diner_opponent=%s\nscene.diner_king=%d\nscene.diner_text=%d\n",
                 opponent ? opponent->name.c_str() : "", GetState().IsKing(opponent) ? 1 : 0,
                 diner.GetChallenge().GetLastTextId());
}

void PrintEnding(std::FILE* out, const Ending& ending) {
    const Bubble* bubble = ending.GetSpeechBubble();
    // The null test must come first, since the visibility is asked of the bubble itself.
    std::string speech = bubble && bubble->IsVisible() ? bubble->GetText() : "";
    for (char& c : speech)
        if (c == '\n')
            c = '/';
    std::fprintf(out, "scene.ending_state=%d\nscene.ending_king=%d\nscene.ending_speech=%s\n",
                 ending.GetEndingState(), ending.GetCarBitmap() ? 1 : 0, speech.c_str());
}

} // namespace testsupport
