#pragma once
// The one global game object: the money, the player, the reputation, the opponents, the
// cars and parts, the scene objects and the current scene, the game clock and the chosen
// game's assets. Every scene, the frame loop and the save code reach the game through it.
#include "data/GameRecords.h"
#include "game/Reputation.h"
#include "game/SceneIds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Scene;
class AssetManager;
class Garage;
class Diner;
class GasStation;
class Driving;
class Newspaper;
class KingOfCounty;
class NameEntry;
class SaveLoadScene;
class GameOverMenu;
class Ending;
class Vl2Ending;
class Intro;
class GrudgeNight;

class State {
  public:
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Sets up the chosen game: its assets, the merged car tables, the opponents, one car of
    // every model, the classified cars and the scene objects. Throws when the game's data
    // cannot be loaded or no car can be made.
    void Init(bool debug, const std::string& gameDir, bool mute, int game, bool dos);
    void CreateScenes();
    // A new game: fresh opponents, cars for sale, calendar and flags. The caller sets the
    // player's name and money first.
    void NewGame();

    // Money, names, flags.
    std::int32_t GetBankroll() const { return bankroll_; }
    void SetBankroll(std::int32_t amount) { bankroll_ = amount; }
    std::string GetPlayerName() const { return playerName_; }
    void SetPlayerName(const std::string& name);
    std::string GetSaveName() const { return saveName_.empty() ? playerName_ : saveName_; }
    void SetSaveName(const std::string& name) { saveName_ = name; }
    bool IsJailed() const { return jailed_; }
    void SetJailed(bool jailed) { jailed_ = jailed; }
    bool* GetJailedFlag() { return &jailed_; }
    bool IsDebug() const { return debug_; }

    Reputation& GetReputation() { return reputation_; }
    const std::vector<VlCarSpecEntry>& GetCarSpecs() const { return mergedSpecs_; }
    const std::vector<std::int32_t>& GetCarSpecModelIds() const { return mergedModelIds_; }
    const std::vector<VlCarSpecEntry>& GetOwnCarSpecs() const { return ownSpecs_; }
    std::int32_t GetLastChallenger() const { return lastChallenger_; }
    bool IsKingQualified() const { return kingQualified_; }
    bool IsCallListFlagSet() const { return callListFlag_; }

    void SetPendingRace(int type, int bet, bool pinkSlip);
    int GetPendingRaceType() const { return pendingRaceType_; }
    int GetPendingBet() const { return pendingBet_; }
    bool IsPinkSlipRace() const { return pendingPinkSlip_; }

    std::int32_t GetClassifiedsEdition() const { return classifiedsEdition_; }
    AssetManager* GetAssetManager() const { return assets_.get(); }
    void SetFrameDelta(std::uint64_t delta) { frameDelta_ = delta; }
    std::uint64_t GetFrameDelta() const { return frameDelta_; }
    std::uint32_t GetGameSeed() const { return gameSeed_; }
    std::int32_t GetTrackVariant() const { return trackVariant_; }
    // Any value maps into 0 to 9.
    void SetTrackVariant(int variant);

    Driving* GetDriving() const { return driving_.get(); }
    Newspaper* GetNewspaper() const { return newspaper_.get(); }
    SaveLoadScene* GetSaveLoadScene() const { return saveLoad_.get(); }
    GrudgeNight* GetGrudgeNight() const { return grudgeNight_.get(); }

    // Scene switching.
    void SetScene(int id);
    // Switches without the fuel cost and the cruise drive (arriving at the cruise's end).
    void SetSceneDirect(int id);
    // Hands the driving scene the target of a pending cruise, once.
    bool TakePendingScene(int& id);
    int GetSceneId() const { return sceneId_; }
    Scene* GetCurrentScene() const { return currentScene_; }
    void SetCurrentScene(Scene* scene) { currentScene_ = scene; }
    // Tests put a scene of their own in front of the frame loop.
    void SetCurrentSceneForTesting(Scene* scene) { currentScene_ = scene; }
    // Tests stand a scene of their own in for the object of a scene id (null: the real one).
    void SetSceneObjectForTesting(int id, Scene* scene);

    // Lowers the current car's fuel by `tenths`, not below 0; nothing without a car.
    void BurnFuel(int tenths);

    // The game clock: 300 ticks an hour, 3600 a day.
    void AdvanceClock(std::uint64_t ms);
    void AddTicks(int ticks) { elapsedTicks_ += ticks; }
    void AddTicksForUnits(int halfHours) { elapsedTicks_ += halfHours * 150; }
    void SetElapsedTicks(std::int32_t ticks) { elapsedTicks_ = ticks; }
    std::int32_t GetElapsedTicks() const { return elapsedTicks_; }
    std::int32_t GetHoursElapsed() const { return elapsedTicks_ / 150; }
    std::int32_t GetHallScore() const { return elapsedTicks_ / 150; }
    std::string GetDateString() const;
    std::string GetClockString() const;

    // The "skip_intro" setting.
    bool SkipIntro() const;
    // Writes the settings back (at exit).
    void SaveSettings();

  private:
    bool IsGame2() const;
    // Steps of Init: the game's own car specs; the merged tables, opponents, owned cars
    // and classified cars.
    void ReadOwnCarSpecs(bool game2);
    void SetUpCarsAndOpponents();

    std::int32_t bankroll_ = 5750;
    bool debug_ = false;
    std::string playerName_ = "Player";
    std::string saveName_;
    bool jailed_ = false;
    Reputation reputation_;
    std::vector<VlDriverData> mergedDrivers_;
    std::vector<std::string> mergedDriverNames_;
    std::vector<std::int32_t> mergedDriverSets_;
    std::vector<VlCarSpecEntry> ownSpecs_;
    std::vector<VlCarSpecEntry> mergedSpecs_;
    std::vector<std::int32_t> mergedModelIds_;
    std::int32_t lastChallenger_ = -1;
    bool kingQualified_ = false;
    bool callListFlag_ = false;
    std::int32_t pendingRaceType_ = RACE_ROAD;
    std::int32_t pendingBet_ = 50;
    bool pendingPinkSlip_ = false;
    std::int32_t classifiedsEdition_ = 0;
    std::int32_t sceneId_ = SCENE_GARAGE;
    Scene* currentScene_ = nullptr;
    std::uint64_t frameDelta_ = 0;
    std::int32_t elapsedTicks_ = 0;
    std::uint64_t clockRemainder_ = 0;
    std::int32_t trackVariant_ = 0;
    std::uint32_t gameSeed_ = 0;
    std::unique_ptr<AssetManager> assets_;
    std::unique_ptr<Garage> garage_;
    std::unique_ptr<Diner> diner_;
    std::unique_ptr<GasStation> gasStation_;
    std::unique_ptr<Driving> driving_;
    std::unique_ptr<Newspaper> newspaper_;
    std::unique_ptr<KingOfCounty> kingOfCounty_;
    std::unique_ptr<NameEntry> nameEntry_;
    std::unique_ptr<SaveLoadScene> saveLoad_;
    std::unique_ptr<GameOverMenu> gameOverMenu_;
    std::unique_ptr<Ending> ending_;
    std::unique_ptr<Vl2Ending> vl2Ending_;
    std::unique_ptr<Intro> intro_;
    std::unique_ptr<GrudgeNight> grudgeNight_;
    std::array<Scene*, SCENE_SFX_DEBUG + 1> testScenes_{};
    bool cruisePending_ = false;
    std::int32_t cruiseTarget_ = SCENE_DINER;
    bool direct_ = false;
};

State& GetState();
