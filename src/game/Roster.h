#pragma once
// The opponents the player meets at the diner, built for every new game from the merged
// driver tables (or stock names) and the player's own face pictures, plus the Dode vi div
// Ederuz. Also the opponents the player already knows and the diner's pending and current
// opponent.
#include "data/GameId.h"
#include "data/GameRecords.h"
#include "game/CarModel.h"
#include "game/Opponent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Car;
class State;

class Roster {
  public:
    // The catalogue's model of a model id (an empty model for an unknown id).
    using ModelLookup = std::function<CarModel(int)>;

    // The roster reads the merged car tables and the game folder of its state.
    explicit Roster(State& owner);

    void SetDrivers(const std::vector<VlDriverData>& drivers, const std::vector<std::string>& names,
                    const std::vector<std::int32_t>& setIndices);
    // A new game's roster.
    void Reset(const ModelLookup& findModel);
    void LoadCustomDrivers();
    void LoadCustomStickers();

    Opponent MakeOpponent(int modelId);
    // A randomised stock car of the model (opponents, classified cars).
    std::shared_ptr<Car> MakeOpponentCar(const CarModel& model);
    // The King's record, built on first use with `kingSpec` as his car.
    Opponent* GetKing(const ModelLookup& findModel, const VlCarSpecEntry& kingSpec, GameId game);

    Opponent* GetOpponent(int index);
    int GetOpponentCount() const { return static_cast<int>(opponents_.size()); }
    bool HasOpponents() const { return !opponents_.empty(); }
    const VlDriverData* GetDriverData(int index) const;
    Opponent* FindOpponent(const std::string& name);
    void SetPendingOpponent(Opponent* opponent) { pending_ = opponent; }
    bool HasPendingOpponent() const { return pending_ != nullptr; }
    // The pending opponent once, else the next one in turn.
    Opponent* NextOpponent();
    Opponent* GetCurrentOpponent() const { return current_; }
    bool IsKing(const Opponent* opponent) const { return opponent == &king_; }
    void MarkKnown(const Opponent& opponent);
    std::vector<std::string>& GetKnownOpponents() { return known_; }
    const std::vector<std::string>& GetCustomFaces() const { return customFaces_; }
    const std::vector<std::string>& GetCustomStickers() const { return customStickers_; }
    int GetRemainingStockNames() const { return static_cast<int>(stockNames_.size()); }

  private:
    State& owner_;
    std::vector<std::string> stockNames_;
    std::vector<VlDriverData> drivers_;
    std::vector<std::string> driverNames_;
    std::int32_t nextDriver_ = 0;
    std::vector<std::int32_t> driverSets_;
    std::vector<Opponent> opponents_;
    std::size_t nextPosition_ = 0;
    std::vector<std::string> customFaces_;
    std::vector<std::string> customStickers_;
    std::vector<std::string> known_;
    Opponent* pending_ = nullptr;
    Opponent* current_ = nullptr;
    Opponent king_;
    bool kingMade_ = false;
};

// "BOB_SMITH.png" gives "Bob_smith"; a name from a custom face or sticker picture.
std::string NameFromPicture(const std::string& path);
