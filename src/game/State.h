#pragma once
// The one global game object: the money, the player, the reputation, the opponents, the
// cars and parts, the scene objects and the current scene, the game clock and the chosen
// game's assets. Every scene, the frame loop and the save code reach the game through it.
#include "data/GameRecords.h"
#include "game/Opponent.h"
#include "game/Part.h"
#include "game/RacerPool.h"
#include "game/Reputation.h"
#include "game/Roster.h"
#include "game/SceneIds.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Scene;
class AssetManager;
class Car;
class CarCatalog;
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
struct BetContext;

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
    // Init in two steps, for a start that loads beside the window: `Load` does all of it but
    // the sound devices (AssetManager::Load), `OpenSound` opens them once SDL's sound system
    // may be used (AssetManager::OpenSound). When the AudioManager is dropped (`soundOn` false:
    // no sound system or mixer) the scenes made with it let go of it and play on silent, as in a
    // muted start.
    void Load(bool debug, const std::string& gameDir, bool mute, int game, bool dos);
    void OpenSound(bool soundOn);
    void CreateScenes();
    // A new game: fresh opponents, cars for sale, calendar and flags. The caller sets the
    // player's name and money first.
    void NewGame();

    // Money, names, flags.
    std::int32_t GetBankroll() const { return bankroll_; }
    void SetBankroll(std::int32_t amount) { bankroll_ = amount; }
    // Money the player receives; a bankroll near the top of its range stops there instead of
    // wrapping to a debt.
    void CreditBankroll(std::int64_t amount);
    std::string GetPlayerName() const { return playerName_; }
    void SetPlayerName(const std::string& name);
    std::string GetSaveName() const { return saveName_.empty() ? playerName_ : saveName_; }
    void SetSaveName(const std::string& name) { saveName_ = name; }
    bool IsJailed() const { return jailed_; }
    void SetJailed(bool jailed) { jailed_ = jailed; }
    bool* GetJailedFlag() { return &jailed_; }
    bool IsDebug() const { return debug_; }

    Reputation& GetReputation() { return reputation_; }
    RacerPool& GetRacerPool() { return *racerPool_; }
    Roster& GetRoster() { return *roster_; }
    CarCatalog& GetCarCatalog() { return *catalog_; }
    // The catalogue's model of a model id (an empty model for an unknown id).
    CarModel FindModel(int id) const;
    // Tests hand in the models they need (empty function: back to the catalogue).
    void SetModelLookupForTesting(Roster::ModelLookup lookup) { modelLookup_ = std::move(lookup); }
    // Tests set the merged car tables directly.
    void SetMergedTablesForTesting(std::vector<VlCarSpecEntry> specs, std::vector<std::int32_t> modelIds,
                                   std::vector<VlDriverData> drivers);
    const std::vector<VlCarSpecEntry>& GetCarSpecs() const { return mergedSpecs_; }
    const std::vector<std::int32_t>& GetCarSpecModelIds() const { return mergedModelIds_; }
    const std::vector<VlCarSpecEntry>& GetOwnCarSpecs() const { return ownSpecs_; }
    std::int32_t GetLastChallenger() const { return lastChallenger_; }
    bool IsKingQualified() const { return kingQualified_; }
    void SetKingQualified(bool qualified) { kingQualified_ = qualified; }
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

    // The player's cars.
    std::vector<std::shared_ptr<Car>>& GetOwnedCars() { return ownedCars_; }
    Car* GetCurrentCar() const { return currentCar_.get(); }
    std::shared_ptr<Car>& GetCurrentCarShared() { return currentCar_; }
    void SetCurrentCar(std::shared_ptr<Car> car) { currentCar_ = std::move(car); }
    void AddOwnedCar(std::shared_ptr<Car> car) { ownedCars_.push_back(std::move(car)); }
    bool RemoveOwnedCar(const std::shared_ptr<Car>& car);
    // The current car is lost (a pink slip, a wreck); the next owned car takes its place.
    void ScrapCurrentCar();
    // No car, no spare that makes one and less than $400: the game is lost.
    bool IsOutOfDough() const;
    std::vector<std::shared_ptr<Car>>& GetClassifiedCars() { return classifiedCars_; }
    void GenerateClassifiedCars();
    // Joins the car specs and drivers of every car set taking part.
    void MergeCarSets();
    // A car of merged car spec `index`; null without a model.
    std::shared_ptr<Car> MakeCarForSpec(int index);

    // Spare parts.
    std::vector<Part>& GetSpareTires() { return spareTires_; }
    std::vector<Part>& GetSpareTransmissions() { return spareTransmissions_; }
    std::vector<Part>& GetSpareManifolds() { return spareManifolds_; }
    std::vector<Part>& GetSpareCarburetors() { return spareCarburetors_; }
    std::vector<EnginePart>& GetSpareEngines() { return spareEngines_; }
    // Mufflers for 6, differentials for 7, exhausts for anything else.
    std::vector<Part>& GetUnderCarSpares(int category);
    void AddSpareTires(const Part& part) { spareTires_.push_back(part); }
    void AddSpareTransmission(const Part& part) { spareTransmissions_.push_back(part); }
    void AddSpareManifold(const Part& part) { spareManifolds_.push_back(part); }
    void AddSpareCarburetor(const Part& part) { spareCarburetors_.push_back(part); }
    void AddSpareEngine(const EnginePart& part) { spareEngines_.push_back(part); }
    bool RemoveSpareAt(int category, int index);
    bool RemoveSpareEngineOfType(int type);
    bool RemoveSpareTransmissionOfKind(int kind);
    bool RemoveSpareManifoldOfKind(int kind);
    bool RemoveSpareCarburetorOfKind(int kind);
    // Takes out the first spare of the category equal to `part` in every field, so the copy a
    // list handed over is the one that leaves; false (nothing taken) when none is left. Engines
    // go through TakeSpareEngine.
    bool TakeSpare(int category, const Part& part);
    bool TakeSpareEngine(const EnginePart& engine);

    // Opponents.
    Opponent* NextRosterOpponent() { return roster_->NextOpponent(); }
    Opponent* GetCurrentOpponent() const { return roster_->GetCurrentOpponent(); }
    void MarkOpponentKnown(const Opponent& opponent) { roster_->MarkKnown(opponent); }
    std::vector<std::string>& GetKnownOpponents() { return roster_->GetKnownOpponents(); }
    bool IsKing(const Opponent* opponent) const { return roster_->IsKing(opponent); }
    // A loaded game's known opponents, by name; names nobody has are dropped.
    void RestoreKnownOpponents(const std::vector<std::string>& names);
    // Chooses who comes to the diner next: sometimes the King, usually a pool driver whose
    // car rates near the player's.
    void PickNextOpponent();
    void SetCurrentOpponent(Opponent* opponent);
    Opponent* GetOpponentForPoolEntry(const RacerEntry& entry);
    void BindPoolOpponents();
    Opponent* MakeKingOpponent();
    int GetPlayerCarRating() const;
    int GetOpponentRating() const;
    const VlDriverData* GetOpponentDriverData() const;
    const VlCarSpecEntry* GetOpponentCarSpec() const;
    bool OpponentWillChallenge() const;
    void UpdateCallListFlag();
    // Settles a finished race; true when it won the game.
    bool OnRaceFinished(int raceType, bool won, bool settled);

    // Lowers the current car's fuel by `tenths`, not below 0; nothing without a car.
    void BurnFuel(int tenths);

    // The game clock: 300 ticks an hour, 3600 a day.
    void AdvanceClock(std::uint64_t ms);
    void AddTicks(int ticks) { elapsedTicks_ += ticks; }
    void AddTicksForUnits(int halfHours) { elapsedTicks_ += halfHours * 150; }
    void SetElapsedTicks(std::int32_t ticks) { elapsedTicks_ = ticks; }
    // The clock at `ticks` with no part of a tick carried over from the game before.
    void RestartClock(std::int32_t ticks) {
        elapsedTicks_ = ticks;
        clockRemainder_ = 0;
    }
    std::int32_t GetElapsedTicks() const { return elapsedTicks_; }
    std::int32_t GetHoursElapsed() const { return elapsedTicks_ / 150; }
    std::int32_t GetHallScore() const { return elapsedTicks_ / 150; }
    std::string GetDateString() const;
    std::string GetClockString() const;

    // Saved games. Loads a TOML save into this state; false, with the state as it was, when
    // the file cannot be read, is not a save of this game or holds a value of the wrong kind.
    bool LoadGameToml(const std::filesystem::path& path);

    // The facts the opponent weighs when the player offers a bet.
    BetContext GetBetContext() const;

    // One row of the hall of fame.
    struct HallEntry {
        std::string name;
        std::int32_t score = 0;
        friend bool operator==(const HallEntry&, const HallEntry&) = default;
    };

    // The "skip_intro" setting.
    bool SkipIntro() const;
    // Writes the settings back (at exit).
    void SaveSettings();

  private:
    bool IsGame2() const;
    int KingChance() const;
    // Steps of Init: the game's own car specs; the merged tables, opponents, owned cars
    // and classified cars.
    void ReadOwnCarSpecs(bool game2);
    void SetUpCarsAndOpponents();
    // The Amiga data files MergeCarSets took no car from go to the report, each with the set
    // it costs; the game's own, when no set gave a car, ends the start (AssetLoadError).
    void TellUnusableCarData();
    // The report part of it, for the car sets merged again later (a new game, a loaded save).
    void NoteUnusableCarData();
    // Lets the settings page re-rate the owned cars when the bug-fix option changes.
    void RegisterOwnedCarsRefresh();
    // Drops the scene objects, before the assets they show.
    void DropScenes();

    std::int32_t bankroll_ = 5750;
    bool debug_ = false;
    std::string playerName_ = "Player";
    std::string saveName_;
    bool jailed_ = false;
    Reputation reputation_;
    std::unique_ptr<RacerPool> racerPool_;
    std::vector<VlDriverData> mergedDrivers_;
    std::vector<std::string> mergedDriverNames_;
    std::vector<std::int32_t> mergedDriverSets_;
    std::vector<VlCarSpecEntry> ownSpecs_;
    std::vector<VlCarSpecEntry> mergedSpecs_;
    std::vector<std::int32_t> mergedModelIds_;
    // The built-in car sets whose data file gave no car at the last merge, with why.
    std::vector<std::pair<int, std::string>> unusableCarData_;
    std::int32_t lastChallenger_ = -1;
    bool kingQualified_ = false;
    bool callListFlag_ = false;
    std::int32_t pendingRaceType_ = RACE_ROAD;
    std::int32_t pendingBet_ = 50;
    bool pendingPinkSlip_ = false;
    std::vector<std::shared_ptr<Car>> ownedCars_;
    std::vector<std::shared_ptr<Car>> classifiedCars_;
    std::int32_t classifiedsEdition_ = 0;
    std::shared_ptr<Car> currentCar_;
    std::vector<Part> spareTires_;
    std::vector<Part> spareTransmissions_;
    std::vector<Part> spareManifolds_;
    std::vector<Part> spareCarburetors_;
    std::vector<EnginePart> spareEngines_;
    std::vector<Part> spareExhausts_;
    std::vector<Part> spareMufflers_;
    std::vector<Part> spareDifferentials_;
    std::unique_ptr<Roster> roster_;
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
    Roster::ModelLookup modelLookup_;
    // The settings page's re-rating runs only while this lives, so it never reaches a
    // state that is gone.
    std::shared_ptr<State*> refreshHandle_;
    std::unique_ptr<CarCatalog> catalog_;
};

State& GetState();
