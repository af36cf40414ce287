/*
 * Reads the game's global state and the current scene and writes them to stdout as key lines for
 * scripts to compare. PrintState drives it: general fields first, then the open dialog, then
 * blocks chosen by casting the current scene to its type, with PrintGarage and PrintParts for the
 * longer ones. A block whose object is absent is mostly left out altogether, so a missing key and
 * an empty value mean different things. The bankroll and cruising lines are checked against the
 * pixels of the status line, so they tell what is drawn and not just what is stored.
 */
#include "support/StatePrints.h"

#include "app/FrameLoop.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/AudioSettings.h"
#include "data/GameCalendar.h"
#include "data/GameId.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/Garage.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bubble.h"
#include "gfx/HUD.h"
#include "gfx/SFont/SFont.h"
#include "race/CarState.h"
#include "race/Driving.h"
#include "race/RaceSim.h"
#include "race/Racing.h"
#include "scene/CarScene.h"
#include "scenes/Diner.h"
#include "scenes/Ending.h"
#include "scenes/Intro.h"
#include "scenes/KingOfCounty.h"
#include "scenes/Vl2Ending.h"
#include "support/TextParts.h"
#include "support/TownPrints.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"
#include "ui/NumberEntryDialog.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {
namespace {

// Whether the status line's text surface holds exactly what the HUD writes for `text` at the
// bankroll's place, pixel for pixel.
bool StatusLineShows(HUD& hud, const std::string& text) {
    SDL_Surface* line = hud.GetTextLine().GetSurface();
    SFont_Font* font = LookUpMainFont();
    if (!line || !font)
        return false;
    // The comparison surface takes the size and pixel format of the real one, so that the same
    // drawing gives the same 32-bit values and the pixels can be compared as plain numbers.
    SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, line->w, line->h, 32, line->format->format);
    if (!want)
        return false;
    // Starts from fully transparent black. The gaps between the letters are compared too, so the
    // status line must have been drawn on the same background to match.
    SDL_FillRect(want, nullptr, SDL_MapRGBA(want->format, 0, 0, 0, 0));
    SFont_Write(want, font, 2, 0, text.c_str());
    // Compares from column 0 to the end of the text, which starts at column 2: a text 100 pixels
    // wide takes in 102 columns. The surface's own width caps this, so a text too long for the
    // line is never read past the row's end.
    const int width = std::min(line->w, 2 + SFont_TextWidth(font, text.c_str()));
    bool same = true;
    for (int y = 0; y < line->h && same; ++y) {
        // The pitch is the length of a row in bytes and may include padding, so the row's start is
        // found through a byte pointer before the pixels are read as 32-bit values.
        const auto* got = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(line->pixels) + y * line->pitch);
        const auto* expected = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(want->pixels) + y * want->pitch);
        for (int x = 0; x < width; ++x)
            if (got[x] != expected[x]) {
                // The break leaves this row, and the cleared flag ends the outer loop, so that the
                // surface is still freed below.
                same = false;
                break;
            }
    }
    SDL_FreeSurface(want);
    return same;
}

} // namespace

// The scene's open modal dialog, or the diner's challenge dialog (the race type, the bet).
Dialog* OpenDialog(Scene* scene) {
    // A dialog that exists but is closed does not count, and the diner is then asked for its
    // challenge dialog. A null scene is fine: the cast of null gives null, and so does the
    // function. Callers must expect null whenever nothing is open.
    Dialog* dialog = scene ? scene->GetDialog() : nullptr;
    if (dialog && dialog->IsOpen())
        return dialog;
    if (auto* diner = dynamic_cast<Diner*>(scene))
        return diner->GetChallenge().GetVisibleDialog();
    return nullptr;
}

namespace {

// What the open modal dialog shows.
void PrintDialog(Scene* scene) {
    std::string texts;
    std::string buttons;
    std::string images;
    if (Dialog* dialog = OpenDialog(scene)) {
        for (const DialogTextConfig& text : dialog->GetConfig().texts)
            texts += (texts.empty() ? "" : "|") + text.text;
        // Buttons without a text are left out, so a position in the printed list need not be the
        // button's index in the dialog.
        for (const auto& button : dialog->GetButtons())
            if (!button->GetConfig().text.empty())
                buttons += (buttons.empty() ? "" : "|") + button->GetConfig().text;
        // The pictures as shown now: a dialog may have changed them since it was built.
        for (const auto& entry : dialog->GetConfig().images)
            if (const DialogImage* image = dialog->FindImage(entry.first); image && image->bitmap)
                images += (images.empty() ? "" : "|") + entry.first;
    }
    // Printed with or without a dialog: when none is open the three values are empty, and a script
    // can check for that.
    std::printf("scene.dialog_texts=%s\nscene.dialog_buttons=%s\nscene.dialog_images=%s\n", texts.c_str(),
                buttons.c_str(), images.c_str());
}

// One part as type/wear/vendor: type 3, wear 10 and vendor 1 give "3/10/1".
std::string PartText(const Part& part) {
    return std::to_string(part.type) + "/" + std::to_string(part.wear) + "/" + std::to_string(part.vendor);
}

// The same three fields in the same order as PartText, for the engine's own type, so that scripts
// read both alike.
std::string EngineText(const EnginePart& engine) {
    return std::to_string(engine.type) + "/" + std::to_string(engine.wear) + "/" +
           std::to_string(engine.vendor);
}

// Joins the items with semicolons, each written by `text`: two parts give "1/0/2;3/5/0". An empty
// list gives an empty value.
template <class T, class F> std::string ListText(const std::vector<T>& list, F text) {
    std::string out;
    for (const T& item : list)
        AppendItem(out, ";", text(item));
    return out;
}

// The current car's parts, the spares, the bay's slots and the race's player tables.
void PrintParts(State& state) {
    if (const Car* car = state.GetCurrentCar()) {
        // A car of a spec names its engine and manifold by class: the kinds are the car's.
        EnginePart engine = car->GetEngine();
        // Works on copies, so putting the car's kinds in place of the stored types does not change
        // the car.
        engine.type = car->GetEngineType();
        Part manifold = car->GetManifold();
        manifold.type = car->GetManifoldType();
        // The number after the last slash is 1 when the engine is fitted; the manifold and gearbox
        // lines end the same way.
        std::printf("state.car_engine=%s/%d\n", EngineText(engine).c_str(), car->IsEngineFitted() ? 1 : 0);
        std::printf("state.car_manifold=%s/%d\n", PartText(manifold).c_str(),
                    car->IsManifoldFitted() ? 1 : 0);
        std::string carbs;
        for (int c = 0; c < 3; ++c) {
            if (c)
                carbs += ';';
            // An empty place prints "-" instead of being skipped, so the order still tells which
            // place a carburetor is in: "2/0/1;-;4/5/0" has none in the middle.
            carbs += car->HasCarburetorAt(c) ? PartText(car->GetCarburetorAt(c)) : std::string("-");
        }
        std::printf("state.car_carbs=%s\n", carbs.c_str());
        std::printf("state.car_gearbox=%s/%d\n", PartText(car->GetGearbox()).c_str(),
                    car->IsGearboxFitted() ? 1 : 0);
        std::printf("state.car_tires=%s\n", PartText(car->GetTires()).c_str());
        // Exhaust, muffler and differential, then 1 if the muffler is removed.
        std::printf("state.car_under=%d/%d/%d/%d\n", car->GetExhaust(), car->GetMuffler(),
                    car->GetDifferential(), car->IsMufflerRemoved() ? 1 : 0);
        std::printf("state.car_tunes=%d/%d\n", car->GetTuneLevel(), car->GetGame2Tune());
        std::printf("state.car_rating=%d\n", car->GetRating());
    }
    std::printf("state.spare_engines=%s\n", ListText(state.GetSpareEngines(), EngineText).c_str());
    std::printf("state.spare_transmissions=%s\n", ListText(state.GetSpareTransmissions(), PartText).c_str());
    std::printf("state.spare_manifolds=%s\n", ListText(state.GetSpareManifolds(), PartText).c_str());
    std::printf("state.spare_carbs=%s\n", ListText(state.GetSpareCarburetors(), PartText).c_str());
    std::printf("state.spare_tires=%s\n", ListText(state.GetSpareTires(), PartText).c_str());
    // These three kinds share one getter that takes a category, so each is paired with the ending
    // of its key, such as state.spare_exhausts.
    for (auto [category, name] : {std::pair{kPartExhaust, "exhausts"}, std::pair{kPartMuffler, "mufflers"},
                                  std::pair{kPartDifferential, "differentials"}})
        std::printf("state.spare_%s=%s\n", name,
                    ListText(state.GetUnderCarSpares(category), PartText).c_str());
    // Outside the garage, or in one without an engine bay, the key is missing altogether. The cast
    // is on the current scene, so this is safe to reach from any scene.
    if (auto* garage = dynamic_cast<Garage*>(state.GetCurrentScene()); garage && garage->GetEngineBay()) {
        std::string slots;
        for (int slot : garage->GetBayWork().slots)
            AppendItem(slots, ",", std::to_string(slot));
        std::printf("scene.bay_slots=%s\n", slots.c_str());
    }
    if (auto* garage = dynamic_cast<Garage*>(state.GetCurrentScene()); garage && GarageIsGame2()) {
        std::string slots;
        for (int slot : garage->GetVl2Bay().slots)
            AppendItem(slots, ",", std::to_string(slot));
        std::printf("scene.vl2_bay=%s\nscene.vl2_wire=%d\nscene.vl2_tuning=%d\n", slots.c_str(),
                    garage->GetVl2Bay().wireAttached ? 1 : 0, garage->GetVl2Toolbar().tuning ? 1 : 0);
    }
    // The scene is checked first, so GetDriving is asked only while driving is the current scene.
    // Without a Racing object there are no tables to read and the three keys are left out.
    if (Driving* driving = state.GetSceneId() == SCENE_DRIVING ? state.GetDriving() : nullptr;
        driving && driving->GetRacing()) {
        const vlrace::CarTables& tables = driving->GetRacing()->GetSim().PlayerTables();
        std::printf("scene.race_gears=%d\nscene.race_automatic=%d\nscene.race_top_speed=%d\n",
                    tables.gearCount, tables.automatic, tables.topSpeed);
    }
}

void PrintGarage(Garage& garage) {
    std::string rows;
    for (const Garage::SpareRef& row : garage.BuildSpareList())
        rows += (rows.empty() ? "" : "|") + row.label;
    std::printf("scene.spare_list=%s\n", rows.c_str());
    std::string refs;
    // Walks the list in the same order as the labels above, so the second label and the second
    // entry here belong to one row. Each entry is category/index/cost/wear, as in "2/0/150/10".
    // Labels are split by bars and entries by semicolons.
    for (const Garage::SpareRef& row : garage.BuildSpareList())
        AppendItem(refs, ";",
                   std::to_string(row.category) + "/" + std::to_string(row.index) + "/" +
                       std::to_string(row.cost) + "/" + std::to_string(row.wear));
    std::printf("scene.spare_refs=%s\n", refs.c_str());
    const Dialog* open = garage.GetDialog();
    // The open dialog is named by comparing pointers with those the garage hands out. The test for
    // null and closed must stay first: it gives the empty name, and it keeps a null dialog from
    // matching a getter that returns null. "other" means a dialog is open that has no name here,
    // so a new one needs its own row to be told apart.
    const char* name = !open || !open->IsOpen()                       ? ""
                       : open == garage.GetSparePartsList()            ? "spare_parts"
                       : open == garage.GetSellDialog()                ? "sell_spare"
                       : open == garage.GetCarList()                   ? "cars"
                       : open == garage.GetSaleDialog()                ? "sale"
                       : open == garage.GetCounterOfferDialog()        ? "counter_offer"
                       : open == garage.GetTireList()                  ? "tires"
                       : open == garage.GetTransmissionInstallView()   ? "transmission_view"
                       : open == garage.GetTransmissionList()          ? "transmissions"
                                                                        : "other";
    std::printf("scene.dialog=%s\n", name);
    std::printf("scene.tire_phase=%d\nscene.trans_slot=%d\n", garage.GetTireChangePhase(),
                garage.GetTransmissionSlotState());
}

} // namespace

void PrintState() {
    State& state = GetState();
    std::printf("state.scene=%d\n", state.GetSceneId());
    // The game and version played: 1 or 2, and 1 for the DOS art.
    const AssetManager* assets = state.GetAssetManager();
    // Without an asset manager the game prints as 0, which neither game uses, and the DOS flag as
    // 0.
    std::printf("state.game=%d\nstate.dos=%d\n", assets ? static_cast<int>(assets->GetGame()) + 1 : 0,
                assets && assets->UsesDosArt() ? 1 : 0);
    std::printf("state.player=%s\n", state.GetPlayerName().c_str());
    std::printf("state.save_name=%s\n", state.GetSaveName().c_str());
    std::printf("state.bankroll=%d\n", state.GetBankroll());
    std::printf("state.ticks=%d\n", state.GetElapsedTicks());
    // Negative ticks are raised to 0 before the cast; otherwise -1 would become 4294967295 and
    // give a day far in the future.
    std::printf("state.day=%d\n", GameDayFromTicks(static_cast<std::uint32_t>(std::max(0, state.GetElapsedTicks()))));
    std::printf("state.owned_cars=%zu\n", state.GetOwnedCars().size());
    const Reputation& rep = state.GetReputation();
    std::printf("state.drag_rep=%d\nstate.road_rep=%d\nstate.races=%d\n", rep.drag_rep, rep.road_rep,
                rep.races_completed);
    std::printf("state.aqueduct_rep=%d\nstate.king_stage=%d\n", rep.aqueduct_rep, rep.king_stage);
    std::printf("state.pending_race=%d\nstate.pending_bet=%d\nstate.pink_slips=%d\n",
                state.GetPendingRaceType(), state.GetPendingBet(), state.IsPinkSlipRace() ? 1 : 0);
    // Counts alone, in the order tires, transmissions, manifolds, carburetors, engines. PrintParts
    // lists the parts themselves.
    std::printf("state.spares=%zu/%zu/%zu/%zu/%zu\n", state.GetSpareTires().size(),
                state.GetSpareTransmissions().size(), state.GetSpareManifolds().size(),
                state.GetSpareCarburetors().size(), state.GetSpareEngines().size());
    if (const Car* car = state.GetCurrentCar()) {
        std::printf("state.car=%s\n", car->GetModelRef().name.c_str());
        std::printf("state.car_model=%d\n", car->GetModelRef().model_index);
        std::printf("state.car_fuel=%d\n", car->GetFuelTenths());
        std::printf("state.car_color=%d\n", car->GetColor());
        std::printf("state.car_complete=%d\n", car->IsComplete() ? 1 : 0);
        std::printf("state.car_value=%d\n", car->GetValue());
        std::printf("state.car_rating=%d\n", car->GetRating());
        // Front bumper stripped, rear bumper stripped, roof chopped; the sticker's code and
        // the file of a sticker of the player's own.
        std::printf("state.car_body=%d/%d/%d\n", car->IsBumperStripped(0) ? 1 : 0,
                    car->IsBumperStripped(1) ? 1 : 0, car->IsRoofChopped() ? 1 : 0);
        std::printf("state.car_decal=%d\n", car->GetDecal());
        // Prints the file's name without its folder, so the value does not depend on where the
        // file lies: "a/b/flame.png" gives "flame.png".
        std::printf("state.car_decal_file=%s\n",
                    std::filesystem::path(car->GetCustomDecalPath()).filename().string().c_str());
    } else {
        // With no car this key is still printed, empty, while the other car keys are left out.
        std::printf("state.car=\n");
    }
    if (const AudioManager* audio = GetCurrentAudio()) {
        std::printf("state.music_source=%s\n", MusicSourceName(audio->GetMusicSource()).c_str());
        std::printf("state.music_song=%s\n", audio->GetSongName().c_str());
        std::printf("state.music_index=%d\nstate.music_count=%d\n", audio->GetSongIndex(),
                    audio->GetSongCount());
    }
    PrintDialog(state.GetCurrentScene());
    // Where the scene's car is, for scripts that watch it drive.
    if (auto* scene = dynamic_cast<CarScene*>(state.GetCurrentScene()))
        std::printf("scene.car_x=%d\nscene.driving=%d\n", scene->GetCarX(), scene->IsAnimatingCar() ? 1 : 0);
    if (Scene* scene = state.GetCurrentScene(); scene && scene->GetHud()) {
        const std::string money = std::to_string(state.GetBankroll());
        // With a bankroll of 1500 the line must read "Bankroll: $1500" for 1500 to be printed.
        // "none" means the status line shows something else, even though state.bankroll above has
        // the amount.
        std::printf("scene.status_money=%s\n",
                    StatusLineShows(*scene->GetHud(), "Bankroll: $" + money) ? money.c_str() : "none");
    }
    // From here on the casts pick the scene's own lines: a cast gives null when the current scene
    // is of another type, or when there is none, and its keys are then missing.
    if (auto* ending = dynamic_cast<Vl2Ending*>(state.GetCurrentScene()))
        std::printf("scene.ending_state=%d\nscene.ending_ready=%d\n", ending->GetEndingState(),
                    ending->IsReady() ? 1 : 0);
    if (auto* ending = dynamic_cast<Ending*>(state.GetCurrentScene()))
        testsupport::PrintEnding(stdout, *ending);
    if (auto* intro = dynamic_cast<Intro*>(state.GetCurrentScene()))
        std::printf("scene.intro_done=%d\nscene.intro_stage=%d\n", intro->IsDone() ? 1 : 0, intro->GetDosStage());
    if (auto* hall = dynamic_cast<KingOfCounty*>(state.GetCurrentScene()))
        std::printf("scene.hall_rows=%zu\nscene.hall_new_row=%d\nscene.hall_typing=%d\n", hall->GetTable().size(),
                    hall->GetNewRow(), hall->IsTyping() ? 1 : 0);
    if (Scene* scene = state.GetCurrentScene()) {
        std::string shown;
        const auto& bubbles = scene->GetBubbles();
        // Prints the indexes of the visible bubbles, not a count: with the first and third
        // showing, the value is "0,2". The indexes follow the scene's own order.
        for (std::size_t i = 0; i < bubbles.size(); ++i)
            if (bubbles[i]->IsVisible())
                AppendItem(shown, ",", std::to_string(i));
        std::printf("scene.bubbles=%s\n", shown.c_str());
    }
    if (auto* garage = dynamic_cast<Garage*>(state.GetCurrentScene()))
        PrintGarage(*garage);
    // Runs in any scene, as the car and the spares belong to the state; PrintParts checks for the
    // garage and the race itself.
    PrintParts(state);
    if (auto* driving = dynamic_cast<Driving*>(state.GetCurrentScene())) {
        std::string message = driving->GetResultMessage().text;
        // A line break in the message would split the value over two output lines, so each becomes
        // a slash. The text is a copy, and the message the scene shows keeps its breaks.
        std::replace(message.begin(), message.end(), '\n', '/');
        std::printf("scene.race_over=%d\nscene.race_message=%s\n", driving->IsRaceOver() ? 1 : 0,
                    message.c_str());
        std::printf("scene.cruising=%d\n", driving->IsCruising() ? 1 : 0);
        if (HUD* hud = driving->GetHud())
            std::printf("scene.status_cruise=%d\n", StatusLineShows(*hud, "Cruising in town...") ? 1 : 0);
        // The race object may be missing while the driving scene is shown, and the five lines
        // below then do not appear.
        if (const Racing* racing = driving->GetRacing()) {
            const vlrace::CarState& player = racing->GetSim().Player();
            std::printf("scene.race_speed=%d\nscene.race_gear=%d\nscene.race_segment=%d\nscene.race_flags=%d\n"
                        "scene.race_time=%d\n",
                        player.speed, player.gear, player.segment, player.endFlags, racing->GetElapsedTime());
        }
    }
    if (auto* diner = dynamic_cast<Diner*>(state.GetCurrentScene())) {
        testsupport::PrintDinerLife(stdout, *diner);
        testsupport::PrintDinerOpponent(stdout, *diner);
    }
    // Depends on the game being played and not on the scene, so these lines come in every scene of
    // the second game.
    if (state.GetAssetManager() && state.GetAssetManager()->GetGame() == kGame2)
        testsupport::PrintGrudgeNight(stdout);
    // Output to a pipe or file is buffered, so without the flush a reader could wait for these
    // lines, or lose them if the program ended abnormally.
    std::fflush(stdout);
}

} // namespace testsupport
