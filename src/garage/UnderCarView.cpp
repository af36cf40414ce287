/*
 * Holds the rules of a car lift and of swapping parts on the car's underside, without drawing
 * anything. StepLift turns elapsed time into whole steps of offset, and LiftPosition turns that
 * offset into a screen point. For a swap, UnderCarPickerRows lists the choices and FitUnderCarRow
 * takes the chosen index back, so both need the same spares in the same order and the same removal
 * flag. A refused or invalid choice leaves the car and the spares as they were.
 */
#include "garage/UnderCarView.h"

#include "game/PartTables.h"
#include "garage/UnderCarParts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace garage {

namespace {

constexpr std::array<UnderCarRow, 3> kRows{{
    {kPartDifferential, "differential", "Differential", {80, 63, 23, 18}, {80, 63, 24, 19}, 124},
    {kPartMuffler, "muffler", "Muffler", {168, 88, 31, 10}, {168, 92, 24, 11}, 123},
    {kPartExhaust, "exhaust", "Exhaust manifold", {208, 80, 63, 15}, {200, 80, 72, 17}, 122},
}};

// Prices come from saved spares too, so the sum is taken wide and kept within an int.
int ClampedValue(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Returns a reference so the same lookup serves reading and writing. Any other category lands on
// the differential, so check with IsUnderCarCategory first.
int& KindOf(UnderCarCar& car, int category) {
    return category == kPartExhaust ? car.exhaust : category == kPartMuffler ? car.muffler : car.differential;
}

bool IsUnderCarCategory(int category) {
    return category == kPartExhaust || category == kPartMuffler || category == kPartDifferential;
}

} // namespace

bool StepLift(LiftMotion& lift, double seconds) {
    if (lift.raise != kLiftRaising && lift.raise != kLiftLowering)
        return false;
    // A clock that went backwards or broke must not stop the lift for good.
    if (std::isfinite(seconds) && seconds > 0.0)
        lift.clock += seconds;
    bool reachedTop = false;
    // Time short of a full step stays in the clock: 0.05 s moves two steps and keeps 0.01 s. The
    // state is tested again each round, so a long frame cannot carry the lift past its end.
    while (lift.clock >= kLiftStepSeconds && (lift.raise == kLiftRaising || lift.raise == kLiftLowering)) {
        lift.clock -= kLiftStepSeconds;
        if (lift.raise == kLiftRaising) {
            if (++lift.offset > kLiftTopOffset - 1) {
                lift.offset = kLiftTopOffset;
                lift.raise = kLiftUp;
                reachedTop = true;
            }
        } else if (--lift.offset <= 0) {
            lift.offset = 0;
            lift.raise = kLiftDown;
        }
    }
    return reachedTop;
}

SDL_Point LiftPosition(int offset) {
    const int o = std::clamp(offset, 0, kLiftTopOffset);
    // Offsets 0 and 1 both stand at x 80, which lets 55 offsets cover 54 pixels. Offset 28 gives x
    // 107 and y 158, halfway up.
    const int x = o <= 1 ? 80 : o + 79;
    return {x, 172 - (28 * (x - 80)) / 54};
}

const std::array<UnderCarRow, 3>& UnderCarRows() {
    return kRows;
}

const UnderCarRow* FindUnderCarRow(int category) {
    for (const UnderCarRow& row : kRows)
        if (row.category == category)
            return &row;
    return nullptr;
}

const UnderCarRow* FindUnderCarRow(const std::string& id) {
    for (const UnderCarRow& row : kRows)
        if (id == row.id)
            return &row;
    return nullptr;
}

SDL_Rect UnderCarDoneButton(bool game2Dos) {
    return game2Dos ? SDL_Rect{141, 135, 45, 17} : SDL_Rect{141, 135, 44, 16};
}

int UnderCarPictureId(int category, int kind, bool mufflerRemoved, bool game2Dos) {
    // The picture ranges adjoin: differentials 266-268, exhausts 269-270, mufflers 271-272. The
    // bounds on kind keep one category from showing another's picture.
    switch (category) {
    case kPartDifferential:
        return kind >= 0 && kind <= 2 ? 266 + kind : -1;
    case kPartMuffler:
        if (mufflerRemoved)
            return game2Dos ? -1 : kRemovedMufflerPicture;
        return kind >= 0 && kind <= 1 ? 271 + kind : -1;
    case kPartExhaust:
        return kind >= 0 && kind <= 1 ? 269 + kind : -1;
    default:
        return -1;
    }
}

std::vector<std::string> UnderCarPickerRows(int category, const std::vector<Part>& spares,
                                            bool offerRemoval) {
    std::vector<std::string> rows;
    if (offerRemoval)
        rows.emplace_back("Remove current muffler");
    // A spare's own name wins over the one worked out from its category. When removal is offered,
    // the first spare is row 1.
    for (const Part& part : spares)
        rows.push_back(part.name.empty() ? UnderCarPartName(category, part) : part.name);
    return rows;
}

UnderCarFit FitUnderCarRow(UnderCarCar& car, std::vector<Part>& spares, int category, int row,
                           bool offerRemoval) {
    if (!IsUnderCarCategory(category))
        return UnderCarFit::kNothing;
    const bool removed = category == kPartMuffler && car.mufflerRemoved;
    const std::int64_t value = car.value;
    Part old;
    // The old part is rebuilt from the car's kind before that kind is overwritten. It is also
    // built when the muffler is off, but then it never reaches the spares.
    MakeUnderCarPart(old, category, KindOf(car, category), car.maker);

    if (offerRemoval) {
        if (row == 0) {
            // Only a muffler that is on can come off; a second removal would make a spare
            // out of nothing.
            if (category != kPartMuffler || removed)
                return UnderCarFit::kNothing;
            spares.push_back(old);
            car.mufflerRemoved = true;
            car.value = ClampedValue(value - old.cost);
            return UnderCarFit::kMufflerRemoved;
        }
        // Skips the removal row, so row 1 becomes spare 0.
        --row;
    }
    if (row < 0 || static_cast<std::size_t>(row) >= spares.size())
        return UnderCarFit::kNothing;

    // This must be a copy: the erase below would leave a reference pointing at another spare or
    // past the end.
    const Part fresh = spares[static_cast<std::size_t>(row)];
    if (!PartFitsMake(fresh.vendor, car.maker))
        return UnderCarFit::kRefused;
    spares.erase(spares.begin() + row);
    if (!removed)
        spares.push_back(old);
    KindOf(car, category) = fresh.type;
    if (category == kPartMuffler)
        car.mufflerRemoved = false;
    // With a value of 5000, an old part at 200 and a new one at 350, the car becomes worth 5150.
    // With the muffler off, its price was already taken out on removal, so only the new price is
    // added.
    car.value = ClampedValue(value + fresh.cost - (removed ? 0 : old.cost));
    return UnderCarFit::kFitted;
}

} // namespace garage
