// Scene switching and the game clock.
#include "data/AssetManager.h"
#include "game/State.h"
#include "garage/Garage.h"
#include "race/Driving.h"
#include "scene/Scene.h"
#include "scenes/Diner.h"
#include "scenes/Ending.h"
#include "scenes/GameOverMenu.h"
#include "scenes/GasStation.h"
#include "scenes/GrudgeNight.h"
#include "scenes/Intro.h"
#include "scenes/KingOfCounty.h"
#include "scenes/NameEntry.h"
#include "scenes/Newspaper.h"
#include "scenes/SaveLoadScene.h"
#include "scenes/Vl2Ending.h"

#include <SDL.h>

namespace {

bool InRange(int id, int low, int high) {
    return id >= low && id <= high;
}

} // namespace

// Every switch ends up here, whether asked for by id or through SetSceneDirect. The old scene gets
// OnSceneExit, then sceneId_ changes, then the new object is looked up, entered and faded in.
void State::SetScene(int id) {
    const int oldId = sceneId_;
    const bool direct = direct_;
    // Cleared before any return, so a refused direct switch cannot exempt the next ordinary one.
    direct_ = false;

    // Judged on the requested id, before the detour below can replace it, so a cruise costs the
    // same fuel as a plain switch.
    if (!direct && id != oldId && InRange(id, 0, 4) && InRange(oldId, 0, 4))
        BurnFuel(2);
    // A trip such as 0 to 2 becomes SCENE_CRUISE with 2 kept in cruiseTarget_, which
    // TakePendingScene hands out later.
    if (!direct && driving_ && id != oldId && InRange(id, 0, 2) && InRange(oldId, 0, 2)) {
        cruisePending_ = true;
        cruiseTarget_ = id;
        id = SCENE_CRUISE;
    }

    // Also keeps the index into testScenes_ below within bounds.
    if (id < 0 || id > SCENE_SFX_DEBUG) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "State::SetScene - no scene %d, staying in scene %d", id,
                    oldId);
        return;
    }
    // The debug screens exist only in builds with the debug interface. Refused before the
    // old scene is told it is left, so it stays current and working.
    if (id == SCENE_CAR_DEBUG || id == SCENE_SFX_DEBUG) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "%s is only available in debug_ui builds",
                    id == SCENE_CAR_DEBUG ? "SCENE_CAR_DEBUG" : "SCENE_SFX_DEBUG");
        return;
    }

    // Runs while sceneId_ still names the scene being left.
    if (currentScene_)
        currentScene_->OnSceneExit();
    sceneId_ = id;

    Scene* next = nullptr;
    switch (id) {
    case SCENE_GARAGE:
        next = garage_.get();
        break;
    case SCENE_DINER:
        next = diner_.get();
        break;
    case SCENE_GAS_STATION:
        next = gasStation_.get();
        break;
    // Both ids share one object; only sceneId_ tells them apart.
    case SCENE_CRUISE:
    case SCENE_DRIVING:
        next = driving_.get();
        break;
    case SCENE_NEWSPAPER:
        if (newspaper_)
            newspaper_->PickFrontPage();
        next = newspaper_.get();
        break;
    case SCENE_KING_OF_COUNTY:
        // The old object is destroyed before the new one is built, so each visit starts fresh and
        // the two never coexist.
        kingOfCounty_.reset();
        kingOfCounty_ = std::make_unique<KingOfCounty>(!jailed_);
        kingOfCounty_->Init(debug_);
        next = kingOfCounty_.get();
        break;
    case SCENE_NAME_ENTRY:
        next = nameEntry_.get();
        break;
    case SCENE_SAVE_LOAD:
        next = saveLoad_.get();
        break;
    case SCENE_GAME_OVER:
        next = gameOverMenu_.get();
        break;
    case SCENE_ENDING:
        if (IsGame2())
            next = vl2Ending_.get();
        else
            next = ending_.get();
        break;
    case SCENE_INTRO:
        next = intro_.get();
        break;
    case SCENE_GRUDGE_NIGHT:
        next = grudgeNight_.get();
        break;
    default:
        break;
    }

    // Replaces the object only after the switch, so the work done in the cases above still
    // happens.
    if (testScenes_[id])
        next = testScenes_[id];
    currentScene_ = next;
    if (currentScene_) {
        currentScene_->OnSceneEnter();
        currentScene_->StartFadeIn();
    }
}

// A null scene brings the normal one back.
void State::SetSceneObjectForTesting(int id, Scene* scene) {
    if (id >= 0 && id <= SCENE_SFX_DEBUG)
        testScenes_[id] = scene;
}

void State::SetSceneDirect(int id) {
    direct_ = true;
    SetScene(id);
}

// Gives the target once; id is left alone when nothing is pending.
bool State::TakePendingScene(int& id) {
    if (!cruisePending_)
        return false;
    cruisePending_ = false;
    id = cruiseTarget_;
    return true;
}

void State::AdvanceClock(std::uint64_t ms) {
    const bool dosArt = assets_ && assets_->UsesDosArt();
    const bool driving = sceneId_ == SCENE_CRUISE || sceneId_ == SCENE_DRIVING;
    const bool town = sceneId_ == SCENE_GARAGE || sceneId_ == SCENE_DINER || sceneId_ == SCENE_GAS_STATION ||
                      sceneId_ == SCENE_NEWSPAPER || sceneId_ == SCENE_GRUDGE_NIGHT;
    if (!town && !(driving && dosArt))
        return;
    // One tick is 3000 / rate ms: 100 with DOS art, otherwise 120.
    const std::uint64_t rate = dosArt ? 30 : 25;
    // The remainder carries over, so short frames are not lost. At rate 25, 100 ms gives 2500 and
    // no tick; the next 100 ms makes 5000, one tick with 2000 left.
    clockRemainder_ += ms * rate;
    elapsedTicks_ += static_cast<std::int32_t>(clockRemainder_ / 3000);
    clockRemainder_ %= 3000;
}
