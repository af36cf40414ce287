#pragma once
// The fixed-tick race between the player's car and one other car: the start countdown, the
// player's controls, movement along the road in eighths of a segment, crashes, the finish and
// the end flags. It has no clock of its own; the caller runs one Step per tick.
#include "game/CarProfile.h"
#include "race/AqueductChannel.h"
#include "race/AqueductGeometry.h"
#include "race/CarPerformance.h"
#include "race/CarState.h"
#include "race/RaceRng.h"
#include "race/RoadArrays.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vlrace {

// Input bits of one tick.
namespace RaceInputBit {
inline constexpr int Throttle = 0x01;
inline constexpr int Brake = 0x02;
inline constexpr int Left = 0x04;
inline constexpr int Right = 0x08;
inline constexpr int Shift = 0x10;
} // namespace RaceInputBit

// The opponent's driver: its lane, its speed decisions and how the player sees it.
struct OpponentDriver {
    int16_t targetLateral = 2400; // lane it steers toward
    int16_t cruiseSpeed = 0;      // 70 % of its performance (60 % for the police car)
    int16_t riskySpeed = 0;       // 80 %
    int16_t stallTicks = 0;       // ticks it lifts off the throttle
    uint8_t gaveUp = 0;
    uint8_t passLeft = 0; // keeps to the left lane rather than the right
    uint8_t laneSwapPending = 0;
    uint8_t blocking = 0; // in a position to shove the player
    uint8_t inCurve = 0;  // this curve's braking is done
    int16_t viewState = 0;
    int16_t previousViewState = 0;
    uint8_t hiddenOutOfRange = 0;
    uint8_t close = 0;
    uint8_t rearEnding = 0;
    uint8_t decision = 0;
    uint8_t accelerating = 0;
    uint8_t shifting = 0;
    int16_t easedTo = 0;
};

// One tick of the opponent's view state from view v (previous view `previous`) toward the
// view of an opponent e eighths ahead with a lateral gap; `hidden` when it is out of sight.
struct OpponentViewStep {
    int view = 0;
    bool hidden = false;
};
OpponentViewStep StepOpponentView(int v, int previous, int e, int gap);

// The words of the last speed decision, for the opponent's debug panel.
const char* OpponentDecisionName(int decision);

// Police: 0 not armed, 1 armed, 2 pursuing, 3 pursuing with the siren on.
struct PoliceState {
    int16_t state = 0;
    int triggerSegment = 0;
};

// The police car: the template with a stronger engine, gearbox and tires.
CarProfile PoliceCarProfile();

// Where the crash lines go; stderr unless a test installs its own sink.
using CrashLogSink = std::function<void(const std::string&)>;
void SetCrashLogSink(CrashLogSink sink);

class RaceSim {
  public:
    RaceSim();

    void Init(const RoadArrays* road, int simRaceType, const CarProfile& player, const CarProfile& opponent,
              uint32_t seed, bool isKing);
    void Step(int inputBits, float steerAmount);

    void StartCruiseAt(int segment);
    void SetStartTimes(int playerTime, int opponentTime);
    void SetChannel(const AqueductChannel* channel) { channel_ = channel; }
    void SetInvulnerable(bool on) { invulnerable_ = on; }
    void SetAqueductBlockHit(bool hit) { blockHit_ = hit; }
    bool TakeBash();
    bool TakeCopSwitch();
    void PlacePlayer(int segment, int eighth, int heading, int lateral, int elevation);
    void PlaceOpponent(int segment, int lateral);

    // The engine and gearbox of one car for one tick.
    void UpdateEngine(CarState& car, const CarTables& tables, bool throttle, bool brake, bool shift);
    // Player end flags that the invulnerable switch may refuse.
    void SetEndFlags(uint16_t bits);
    void LogCrash(const char* reason) const;
    void CheckHazards();
    void SlowBy10();

    const CarState& Player() const { return player_; }
    const CarState& Opponent() const { return opponent_; }
    CarState& MutablePlayer() { return player_; }
    CarState& MutableOpponent() { return opponent_; }
    const CarTables& PlayerTables() const { return playerTables_; }
    const CarTables& OpponentTables() const { return opponentTables_; }
    const CarProfile& PlayerProfile() const { return playerProfile_; }
    const CarProfile& OpponentProfile() const { return opponentProfile_; }
    int State() const { return state_; }
    bool IsStaging() const { return state_ == 0; }
    int Countdown() const { return countdown_; }
    int OpponentDelay() const { return opponentDelay_; }
    int GetSimRaceType() const { return raceType_; }
    bool IsRoadGame1Race() const { return raceType_ == kSimRoadGame1; }
    int StartSegment() const { return startSegment_; }
    int FinishSegment() const { return finishSegment_; }
    int FallSide() const { return fallSide_; }
    bool Finished() const { return finished_ != 0; }
    bool PlayerWon() const { return playerWon_ != 0; }
    bool IsRaceOver() const { return (player_.endFlags & RaceEndMask) != 0; }
    bool IsCrashed() const { return (player_.endFlags & 0x22) != 0; }
    bool HasLoser() const { return ((player_.endFlags | opponent_.endFlags) & RaceEndFlags::Lost) != 0; }
    bool IsBusted() const { return (player_.endFlags & RaceEndFlags::Busted) != 0; }
    bool TiresBlown() const { return (player_.endFlags & RaceEndFlags::TiresBlown) != 0; }
    int BustedSpeed() const { return bustedSpeed_; }
    int BustedFine() const;
    bool IsSirenOn() const { return sirenOn_; }
    bool IsSkidding() const;
    bool IsInvulnerable() const { return invulnerable_; }
    bool IsKing() const { return isKing_; }
    const PoliceState& Police() const { return police_; }
    int PoliceTriggerSegment() const { return police_.triggerSegment; }
    const OpponentDriver& Driver() const { return driver_; }
    int OpponentShiftRpmValue() const { return opponentShiftRpm_; }
    int ContactTicks() const { return contactTicks_; }
    int ViewState() const { return driver_.viewState; }
    bool OpponentHidden() const { return driver_.hiddenOutOfRange != 0; }
    // Test seams: the opponent's view state and record as a flyby or a test leaves them.
    void SetOpponentViewForTesting(int viewState, int previous) {
        driver_.viewState = static_cast<int16_t>(viewState);
        driver_.previousViewState = static_cast<int16_t>(previous);
    }
    OpponentDriver& MutableDriver() { return driver_; }
    void SetFallSideForTesting(int side) { fallSide_ = side; }
    PoliceState& MutablePolice() { return police_; }
    int TireBreakdownSegment() const { return tireBreakdownSegment_; }
    int ThrottleCut() const { return throttleCut_; }
    int TumbleRoll() const { return tumbleRoll_; }
    int TumbleBounce() const { return tumbleBounce_; }
    bool TumblePlaying() const { return tumbleIndex_ < tumbleCount_; }
    bool HeldThisTick() const { return held_; }
    // Road edges under the player: at its segment and four segments ahead.
    int LeftEdge() const { return leftEdge_; }
    int RightEdge() const { return rightEdge_; }
    int LeftEdgeAhead() const { return leftEdgeAhead_; }
    // The road's direction at a segment (0 before a road is set), for drivers that read it.
    int CurveAt(int segment) const { return road_ ? RoadAt(road_->curve, segment) : 0; }
    int RightEdgeAhead() const { return rightEdgeAhead_; }
    uint32_t RngState() const { return rng_.State(); }

  private:
    void OpponentShiftRpm();
    void ArmPolice();
    void OpponentSteer();
    void OpponentSpeed();
    void SetOpponentSpeed(int speed);
    void UpdateCop();
    void SwapInPolice();
    void ResolveContact();
    void CheckCopEnd();
    void UpdateOpponentView();

    void UpdatePlayerEngine(int inputBits);
    void Steer(int inputBits, float steerAmount);
    void Drift();
    void MoveCar(CarState& car, bool isPlayer);
    void PlaceAfterFinish();
    void CheckFinish();
    void UpdateEdges();
    void CheckAqueduct();
    int RoadAt(const RoadArray& a, int segment) const;

    const RoadArrays* road_ = nullptr;
    const AqueductChannel* channel_ = nullptr;
    bool held_ = false;
    bool checkToggle_ = false;
    bool blockHit_ = false;
    TumbleStep tumble_[10] = {};
    int tumbleCount_ = 0;
    int tumbleIndex_ = 0;
    int tumbleRoll_ = 0;
    int tumbleBounce_ = 0;
    int fallSide_ = 0;

    int raceType_ = kSimRoadGame1;
    int startSegment_ = 200;
    int finishSegment_ = 1020;

    CarProfile playerProfile_ = kDefaultCarProfile;
    CarProfile opponentProfile_ = kDefaultCarProfile;
    CarTables playerTables_;
    CarTables opponentTables_;
    CarState player_;
    CarState opponent_;

    OpponentDriver driver_;
    PoliceState police_;
    int16_t opponentShiftRpm_ = 4500;
    int16_t contactTicks_ = 0;
    uint8_t contactPush_ = 0;

    uint8_t finished_ = 0;
    uint8_t playerWon_ = 0;
    int tireBreakdownSegment_ = 0;
    int16_t throttleCut_ = 0;

    int16_t leftEdge_ = 1500;
    int16_t rightEdge_ = 3300;
    int16_t leftEdgeAhead_ = 1500;
    int16_t rightEdgeAhead_ = 3300;

    bool bash_ = false;
    bool copSwitch_ = false;
    bool sirenOn_ = false;
    bool invulnerable_ = false;
    bool isKing_ = false;
    int16_t bustedSpeed_ = 0;

    Rng rng_;
    Rng policeRng_;
    uint8_t state_ = 1;
    int countdown_ = 0;
    int opponentDelay_ = 0;
};

} // namespace vlrace
