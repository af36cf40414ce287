// The player's cars and spares, the roster and the settling of races, on a State of the
// test's own with small merged tables.
#include "game/State.h"

#include "game/Car.h"
#include "game/PartTables.h"
#include "scene/Scene.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Lays a spec out as bytes: the value in two of them, high byte first, then the weight. 1030 is
// 0x0406, so raw[0] is 4 and raw[1] is 6, and a car made from that spec reports 1030 as its value.
VlCarSpecEntry Spec(unsigned value, int weight) {
    VlCarSpecEntry s;
    s.raw[0] = static_cast<uint8_t>(value >> 8);
    s.raw[1] = static_cast<uint8_t>(value);
    s.raw[2] = static_cast<uint8_t>(weight);
    return s;
}

// The face is stored one higher than its number, high byte first: 342 is kept as 343, the bytes 1
// and 87. The last driver's face 363 is read back through the same shift.
VlDriverData Driver(int face) {
    VlDriverData d;
    d.raw[4] = static_cast<uint8_t>((face + 1) >> 8);
    d.raw[5] = static_cast<uint8_t>(face + 1);
    return d;
}

// The id serves as model index and as body picture, so a test can tell from a car which lookup
// result it was built on.
CarModel Model(int id, const std::string& name) {
    CarModel m;
    m.model_index = id;
    m.name = name;
    m.maker = kMakerGm;
    m.body_sprite = id;
    return m;
}

// Model 200 lies outside the table's 100 to 124, so such a car cannot be mistaken for one made
// from a spec. The shared pointer lets a test keep its handle after State has dropped the car.
std::shared_ptr<Car> MakeCar(const std::string& name, int weight) {
    auto car = std::make_shared<Car>(Model(200, name));
    car->SetWeightClass(weight);
    return car;
}

// A game-1 table: 26 specs, the last (25) the King's, models 100 + i; 22 drivers.
class StateCars : public ::testing::Test {
  protected:
    void SetUp() override {
        // Seeded before the pool and the roster are built, so whatever they draw is the same in
        // each run.
        SeedRandomEngine(11);
        std::vector<VlCarSpecEntry> specs;
        std::vector<std::int32_t> ids;
        for (int i = 0; i < 26; ++i) {
            // Values run from 1000 to 1250 in steps of 10; weights go from 0 to 8 and start over.
            specs.push_back(Spec(1000 + 10 * i, i % 9));
            // A spec without a model still holds its place, so ids and specs stay in step by
            // index.
            ids.push_back(i == 25 ? -1 : 100 + i);
        }
        std::vector<VlDriverData> drivers;
        for (int i = 0; i < 22; ++i)
            drivers.push_back(Driver(342 + i));
        // In place before cars are bound, so a model id turns into a model without any assets
        // loaded.
        state.SetModelLookupForTesting([](int id) { return Model(id, "Model " + std::to_string(id)); });
        state.SetMergedTablesForTesting(specs, ids, drivers);
        state.GetRacerPool().Build(specs, std::vector<std::uint8_t>(specs.size(), 3));
        // Reset needs the driver table merged above, and the binding below needs both the pool and
        // the roster, so the order of these calls matters.
        state.GetRoster().Reset([](int id) { return Model(id, "Model " + std::to_string(id)); });
        state.BindPoolOpponents();
    }

    State state;
};

TEST_F(StateCars, FuelBurnsOnTownMovesOnly) {
    // With the scenes made, a town move goes by way of the cruise; the fuel is already gone when
    // SetScene returns, before the arrival.
    state.CreateScenes();
    auto car = MakeCar("Coupe", 3);
    car->SetFuelTenths(100);
    state.AddOwnedCar(car);
    state.SetCurrentCar(car);
    struct Case {
        int from, to, fuelAfter;
    };
    // Each case starts from 100 tenths.
    const Case cases[] = {{0, 1, 98},  {1, 4, 98}, {0, 5, 100}, {5, 0, 100},
                          {1, 1, 100}, {4, 0, 98}, {3, 2, 98}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        // The start is set up first, then a target left over from the case before is dropped, and
        // the tank is filled last. This way the check sees the fuel of the one SetScene call
        // alone.
        state.SetSceneDirect(c.from);
        int ignored = 0;
        state.TakePendingScene(ignored);
        car->SetFuelTenths(100);
        state.SetScene(c.to);
        EXPECT_EQ(car->GetFuelTenths(), c.fuelAfter);
    }
    state.SetSceneDirect(SCENE_GARAGE);
    car->SetFuelTenths(100);
    state.SetSceneDirect(SCENE_DINER);
    EXPECT_EQ(car->GetFuelTenths(), 100) << "the arrival of a cruise is free";

    // A town move costs 2 tenths, so 1 tenth would end at -1 without the floor at zero.
    car->SetFuelTenths(1);
    state.SetSceneDirect(SCENE_GARAGE);
    state.SetScene(SCENE_GAS_STATION);
    EXPECT_EQ(car->GetFuelTenths(), 0) << "never below empty";

    state.SetCurrentCar(nullptr);
    state.SetSceneDirect(SCENE_GARAGE);
    state.SetScene(SCENE_DINER); // no car: nothing to burn
    state.SetSceneDirect(SCENE_INTRO);
}

TEST_F(StateCars, ScrapOutOfDoughAndSpares) {
    testsupport::LogCapture capture;
    auto first = MakeCar("First", 2);
    auto second = MakeCar("Second", 4);
    state.AddOwnedCar(first);
    state.AddOwnedCar(second);
    // The second car is made current on purpose: losing it shows that the current car goes, not
    // the first in the list, and that the first one left takes its place.
    state.SetCurrentCar(second);
    state.ScrapCurrentCar();
    EXPECT_EQ(state.GetCurrentCar(), first.get());
    EXPECT_EQ(state.GetOwnedCars().size(), 1u);
    EXPECT_TRUE(capture.Contains("State::ScrapCurrentCar - lost Second, 1 car(s) left"));
    state.ScrapCurrentCar();
    EXPECT_EQ(state.GetCurrentCar(), nullptr);
    state.ScrapCurrentCar(); // nothing left to lose
    // Scrapping has already taken this car out of the owned list, so there is nothing to remove
    // and the answer is false.
    EXPECT_FALSE(state.RemoveOwnedCar(first));

    // The limit is 400: 399 without usable spares counts as out of dough, 400 does not. The spare
    // tires added below lift the state at 399 again.
    state.SetBankroll(399);
    state.GetUnderCarSpares(kPartMuffler).push_back(Part{});
    EXPECT_TRUE(state.IsOutOfDough()) << "a muffler makes no car";
    state.SetBankroll(400);
    EXPECT_FALSE(state.IsOutOfDough());
    state.SetBankroll(399);
    // The last argument is the part's type, which tells the two sets apart once one is removed.
    state.AddSpareTires(Part(0, 50, 4, 320, 0));
    state.AddSpareTires(Part(0, 80, 4, 321, 1));
    EXPECT_FALSE(state.IsOutOfDough());

    // With two sets stored, 2 is one past the end. A negative index and the part kind 8 are
    // refused the same way, and no list changes.
    EXPECT_FALSE(state.RemoveSpareAt(kPartTires, 2));
    EXPECT_FALSE(state.RemoveSpareAt(kPartTires, -1));
    EXPECT_FALSE(state.RemoveSpareAt(8, 0));
    EXPECT_EQ(state.GetSpareTires().size(), 2u);
    // Removal closes the gap: once the type 0 set is gone, the type 1 set stands at the front.
    EXPECT_TRUE(state.RemoveSpareAt(kPartTires, 0));
    EXPECT_EQ(state.GetSpareTires().front().type, 1);
    EXPECT_TRUE(state.RemoveSpareAt(kPartMuffler, 0));
    EXPECT_TRUE(state.GetUnderCarSpares(kPartMuffler).empty());

    state.AddSpareEngine(EnginePart(3, 0, 0, 2, 3));
    state.AddSpareEngine(EnginePart(8, 0, 0, 1, 8));
    // Engines are removed by type, not by index. Type 5 is absent and leaves both in the list;
    // type 8 finds the second one.
    EXPECT_FALSE(state.RemoveSpareEngineOfType(5));
    EXPECT_TRUE(state.RemoveSpareEngineOfType(8));
    EXPECT_EQ(state.GetSpareEngines().size(), 1u);
    state.AddSpareCarburetor(Part(0, 0, 4, 0, 2));
    EXPECT_FALSE(state.RemoveSpareCarburetorOfKind(1));
    EXPECT_TRUE(state.RemoveSpareCarburetorOfKind(2));
}

TEST_F(StateCars, TakeSpareTakesTheHandedCopyNotAnotherOfItsKind) {
    // The two copies differ in wear alone, so a search by type would find either of them.
    const Part fresh = MakeTransmissionPart(6);
    Part worn = fresh;
    worn.wear = 500;
    struct Case {
        const char* name;
        bool freshLeavesFirst;
    };
    for (const Case c : {Case{"both there", false}, Case{"the new one sold first", true}}) {
        SCOPED_TRACE(c.name);
        // The getter returns a reference to State's own list, so this assignment resets the spares
        // for each case.
        state.GetSpareTransmissions() = {fresh, worn};
        // With the new one gone first, the worn copy has moved from index 1 to 0. It must still be
        // found, which a remembered index would not manage.
        if (c.freshLeavesFirst) {
            ASSERT_TRUE(state.TakeSpare(kPartTransmission, fresh));
        }
        EXPECT_TRUE(state.TakeSpare(kPartTransmission, worn));
        // The new copy is left over unless the case took it first.
        const std::vector<Part> left = c.freshLeavesFirst ? std::vector<Part>{} : std::vector<Part>{fresh};
        EXPECT_EQ(state.GetSpareTransmissions(), left);
        // The copy is gone now: nothing else of its kind is taken in its place.
        EXPECT_FALSE(state.TakeSpare(kPartTransmission, worn));
        EXPECT_EQ(state.GetSpareTransmissions(), left);
    }

    // Equal in every field: a name or maker of its own makes another part.
    Part named = fresh;
    named.name = "Hand-built";
    state.GetSpareManifolds() = {MakeManifoldPart(1, kMakerFord)};
    // The maker differs, Ford in stock against GM asked for, so equal type is not enough for a
    // match.
    EXPECT_FALSE(state.TakeSpare(kPartManifold, MakeManifoldPart(1, kMakerGm)));
    EXPECT_FALSE(state.TakeSpare(kPartTransmission, named));
    EXPECT_FALSE(state.TakeSpare(kPartEngine, fresh)) << "engines are not plain parts";
    EXPECT_FALSE(state.TakeSpare(8, fresh));
    EXPECT_EQ(state.GetSpareManifolds().size(), 1u);
    // Spares are searched within one part kind: the same part asked for as a muffler is not found
    // and stays for the differential call after it.
    state.GetUnderCarSpares(kPartDifferential).push_back(Part(0, 90, 1, 0, 2));
    EXPECT_FALSE(state.TakeSpare(kPartMuffler, Part(0, 90, 1, 0, 2)));
    EXPECT_TRUE(state.TakeSpare(kPartDifferential, Part(0, 90, 1, 0, 2)));

    // Engines have a list and a take method of their own, but follow the same rule: the worn one
    // goes once, and the other is not taken for it.
    const EnginePart engine(3, 0, 900, 2, 3);
    EnginePart wornEngine = engine;
    wornEngine.wear = 500;
    state.GetSpareEngines() = {engine, wornEngine};
    EXPECT_TRUE(state.TakeSpareEngine(wornEngine));
    EXPECT_FALSE(state.TakeSpareEngine(wornEngine));
    EXPECT_EQ(state.GetSpareEngines(), std::vector<EnginePart>{engine});
}

TEST_F(StateCars, RosterFromDriverTablesAndStockNames) {
    Roster& roster = state.GetRoster();
    // 22 drivers: 21 opponents, the King's driver not among them, no stock name used.
    EXPECT_EQ(roster.GetOpponentCount(), 21);
    // Drivers from the table use up no stock name, so all 19 are still there.
    EXPECT_EQ(roster.GetRemainingStockNames(), 19);
    std::set<int> drivers;
    for (int i = 0; i < roster.GetOpponentCount(); ++i)
        drivers.insert(roster.GetOpponent(i)->driver_index);
    EXPECT_EQ(drivers.size(), 21u);
    EXPECT_EQ(drivers.count(21), 0u);
    // 21 is one past the last index; like -1 it gives null.
    EXPECT_EQ(roster.GetOpponent(21), nullptr);
    EXPECT_EQ(roster.GetOpponent(-1), nullptr);

    // Without tables: 19 opponents named from the stock names, Erica with her own face;
    // the names are then used up and a second reset makes nobody.
    State bare;
    // With no driver table set, Reset falls back on the stock names and takes the models for their
    // cars from its argument.
    bare.GetRoster().Reset([](int id) { return Model(id, "M"); });
    Roster& stock = bare.GetRoster();
    ASSERT_EQ(stock.GetOpponentCount(), 19);
    std::set<std::string> names;
    for (int i = 0; i < 19; ++i) {
        const Opponent* o = stock.GetOpponent(i);
        names.insert(o->name);
        // -1 marks an opponent who has no entry in a driver table.
        EXPECT_EQ(o->driver_index, -1);
        ASSERT_NE(o->car, nullptr);
        if (o->name == "Erica")
            EXPECT_EQ(o->face, 363);
        else
            EXPECT_TRUE(o->face >= 342 && o->face < 363) << o->face;
    }
    EXPECT_EQ(names.size(), 19u);
    EXPECT_TRUE(names.count("Vinnie") && names.count("Mike"));
    EXPECT_EQ(stock.GetRemainingStockNames(), 0);
    // Used names are not given back by Reset, so this second call has none left to make an
    // opponent from.
    bare.GetRoster().Reset([](int id) { return Model(id, "M"); });
    EXPECT_EQ(bare.GetRoster().GetOpponentCount(), 0);
    // An empty roster gives null, so callers have to check for it.
    EXPECT_EQ(bare.GetRoster().NextOpponent(), nullptr);
}

TEST_F(StateCars, RosterWalkPendingAndKnownOpponents) {
    Roster& roster = state.GetRoster();
    Opponent* first = roster.NextOpponent();
    EXPECT_EQ(first, roster.GetOpponent(0));
    EXPECT_EQ(roster.NextOpponent(), roster.GetOpponent(1));
    // A pending opponent is put in between without moving the walk: the calls yield 0, 1, then 7,
    // and go on with 2.
    roster.SetPendingOpponent(roster.GetOpponent(7));
    EXPECT_EQ(roster.NextOpponent(), roster.GetOpponent(7)) << "a pending opponent comes once";
    EXPECT_EQ(roster.NextOpponent(), roster.GetOpponent(2)) << "then the walk goes on";
    // These 18 calls cover 3 to 20, with 7 coming up again in his usual turn, so the next call
    // starts over at 0.
    for (int i = 3; i < 21; ++i)
        roster.NextOpponent();
    EXPECT_EQ(roster.NextOpponent(), roster.GetOpponent(0)) << "and wraps";

    state.MarkOpponentKnown(*roster.GetOpponent(3));
    // Marking the same opponent twice keeps one entry.
    state.MarkOpponentKnown(*roster.GetOpponent(3));
    EXPECT_EQ(state.GetKnownOpponents().size(), 1u);

    Opponent* king = state.MakeKingOpponent();
    ASSERT_NE(king, nullptr);
    EXPECT_EQ(king->name, "Driver 21");
    EXPECT_EQ(king->driver_index, 21);
    // Driver 21 was given face 342 + 21. The car cannot come from the table, whose id for the King
    // is -1, nor does the picture follow the test lookup, which would make it equal to the model
    // id.
    EXPECT_EQ(king->face, 363);
    EXPECT_EQ(king->model_id, 197);
    ASSERT_NE(king->car, nullptr);
    EXPECT_EQ(king->car->GetModelRef().body_sprite, 272);
    EXPECT_EQ(king->car->GetColor(), 13);
    EXPECT_EQ(state.MakeKingOpponent(), king) << "built once";
    EXPECT_TRUE(state.IsKing(king));
    EXPECT_FALSE(state.IsKing(roster.GetOpponent(0)));

    const std::string known = roster.GetOpponent(5)->name;
    // Restoring replaces the list: the opponent marked above is gone, a name nobody has is
    // dropped, and a repeated one is kept once at its first place. The King counts as known
    // although he is not on the roster.
    state.RestoreKnownOpponents({"Nobody", known, "Driver 21", known});
    EXPECT_EQ(state.GetKnownOpponents(), (std::vector<std::string>{known, "Driver 21"}));
}

TEST_F(StateCars, PoolEntriesGetTheirSpecsCars) {
    const auto& entries = state.GetRacerPool().GetEntries();
    ASSERT_EQ(entries.size(), 21u);
    for (const RacerEntry& e : entries) {
        // The King's spec names no model: a driver the pool gave it keeps the car he has.
        if (e.car_spec == 25)
            continue;
        Opponent* o = state.GetOpponentForPoolEntry(e);
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o->car, nullptr);
        // The lookup made model 100 + spec, so the index shows that the car matches this entry's
        // spec.
        EXPECT_EQ(o->car->GetModelRef().model_index, 100 + e.car_spec);
        EXPECT_EQ(o->model_id, 100 + e.car_spec);
    }
    // A driver index beyond the roster takes its last opponent; a car spec a save made up
    // leaves the car alone.
    RacerEntry odd = entries[0];
    odd.driver = 500;
    odd.car_spec = 9999;
    EXPECT_EQ(state.GetOpponentForPoolEntry(odd), state.GetRoster().GetOpponent(20));
    // A negative driver is not clamped like one that is too high, but gives null.
    odd.driver = -4;
    EXPECT_EQ(state.GetOpponentForPoolEntry(odd), nullptr);
    EXPECT_EQ(state.MakeCarForSpec(25), nullptr) << "the King's spec names no model";
    // 26 is one past the last spec; -1 lies below the first.
    EXPECT_EQ(state.MakeCarForSpec(26), nullptr);
    EXPECT_EQ(state.MakeCarForSpec(-1), nullptr);
    ASSERT_NE(state.MakeCarForSpec(3), nullptr);
    EXPECT_EQ(state.MakeCarForSpec(3)->GetValue(), 1030);
}

// Any change to how PickNextOpponent draws random numbers may call for another value here.
constexpr std::uint32_t kNoKingSeed = 2;

TEST_F(StateCars, SettlingRaces) {
    auto car = MakeCar("Mine", 3);
    auto spare = MakeCar("Spare", 2);
    state.AddOwnedCar(car);
    state.AddOwnedCar(spare);
    state.SetCurrentCar(car);

    // A pool driver picked for the diner (with this seed the King stays away).
    SeedRandomEngine(kNoKingSeed);
    // The pick sets the last challenger and leaves him pending on the roster; NextRosterOpponent
    // then hands him out as the current opponent.
    state.PickNextOpponent();
    const int challenger = state.GetLastChallenger();
    ASSERT_TRUE(challenger >= 0 && challenger <= 21);
    Opponent* opponent = state.NextRosterOpponent();
    ASSERT_NE(opponent, nullptr);

    // A bet of 100 lost with 60 in the pocket leaves nothing.
    state.SetBankroll(60);
    // The bet stays set after a race: the loss takes 60 - 100 down to 0, and the win that follows
    // adds the same 100 to 500.
    state.SetPendingRace(RACE_DRAG, 100, false);
    EXPECT_FALSE(state.OnRaceFinished(RACE_DRAG, false, true));
    EXPECT_EQ(state.GetBankroll(), 0);
    EXPECT_EQ(state.GetReputation().races_completed, 1);
    state.SetBankroll(500);
    EXPECT_FALSE(state.OnRaceFinished(RACE_ROAD, true, true));
    EXPECT_EQ(state.GetBankroll(), 600);
    // A won bet on a bankroll at the top of its range leaves it there, not in debt.
    state.SetBankroll(std::numeric_limits<std::int32_t>::max() - 40);
    state.OnRaceFinished(RACE_ROAD, true, true);
    EXPECT_EQ(state.GetBankroll(), std::numeric_limits<std::int32_t>::max());

    // A lost pink slip costs the current car; the other one takes its place.
    state.SetPendingRace(RACE_ROAD, 0, true);
    state.OnRaceFinished(RACE_ROAD, false, true);
    EXPECT_EQ(state.GetOwnedCars().size(), 1u);
    EXPECT_EQ(state.GetCurrentCar(), spare.get());

    // A won pink slip brings the opponent's car; heavier than ours, it is driven.
    state.GetRoster().SetPendingOpponent(state.GetRoster().GetOpponent(0));
    Opponent* loser = state.NextRosterOpponent();
    // The car left to the player has weight class 2, so 8 makes the prize the heavier one and it
    // becomes the current car.
    loser->car->SetWeightClass(8);
    // Keeps the car at hand, since winning it sets the opponent's own pointer to null.
    std::shared_ptr<Car> prize = loser->car;
    state.OnRaceFinished(RACE_ROAD, true, true);
    EXPECT_EQ(loser->car, nullptr);
    EXPECT_EQ(state.GetOwnedCars().size(), 2u);
    EXPECT_EQ(state.GetCurrentCar(), prize.get());
    EXPECT_LT(prize->GetTires().wear, 500);
    // Nothing to take the second time; the race still counts.
    const int races = state.GetReputation().races_completed;
    // The beaten opponent is still the current one but has no car left, so the owned list must not
    // grow.
    state.OnRaceFinished(RACE_ROAD, true, true);
    EXPECT_EQ(state.GetOwnedCars().size(), 2u);
    EXPECT_EQ(state.GetReputation().races_completed, races + 1);
}

TEST_F(StateCars, Game1KingDragWinThenTheKingWithoutARoll) {
    auto car = MakeCar("Mine", 3);
    state.AddOwnedCar(car);
    state.SetCurrentCar(car);
    // Making the King the current opponent also records his driver index as the last challenger.
    state.SetCurrentOpponent(state.MakeKingOpponent());
    EXPECT_EQ(state.GetLastChallenger(), 21);
    state.SetPendingRace(RACE_DRAG, 0, false);
    // The return value says whether the game is won. The drag race against the King qualifies the
    // player but does not end the game.
    EXPECT_FALSE(state.OnRaceFinished(RACE_DRAG, true, true));
    EXPECT_TRUE(state.IsKingQualified());
    state.NextRosterOpponent(); // the diner takes him

    for (int visit = 0; visit < 5; ++visit) {
        // Nobody may be pending here, or he would be handed out instead and the pick would prove
        // nothing.
        ASSERT_FALSE(state.GetRoster().HasPendingOpponent());
        state.PickNextOpponent();
        EXPECT_EQ(state.GetLastChallenger(), 21);
        EXPECT_TRUE(state.IsKing(state.NextRosterOpponent()));
    }
    // Compared by address: the spec is the last entry of State's own table, not a copy.
    EXPECT_EQ(state.GetOpponentCarSpec(), &state.GetCarSpecs()[25]);

    // Losing to him takes the qualification and reputation away; beating him in the road
    // race wins the game.
    testsupport::LogCapture capture;
    state.SetPendingRace(RACE_ROAD, 0, false);
    EXPECT_FALSE(state.OnRaceFinished(RACE_ROAD, false, true));
    EXPECT_FALSE(state.IsKingQualified());
    // The drag win above gave 1, and this loss takes 3 from drag and 2 from road, so both stand at
    // -2.
    EXPECT_EQ(state.GetReputation().drag_rep, 1 - 3);
    EXPECT_EQ(state.GetReputation().road_rep, -2);
    // The race type and the win decide here: the game ends although the loss just took the
    // qualification away.
    EXPECT_TRUE(state.OnRaceFinished(RACE_ROAD, true, true));
    EXPECT_TRUE(
        capture.Contains("State::OnRaceFinished - King beaten in the ROAD race! Triggering end-game."));
}

} // namespace
