#pragma once
// Game 2's car lift and the view of the car's underside: how the lift climbs and comes down,
// where it stands, the three parts the view offers and their pictures, and what changing one
// does to the car, its value and the spares. Plain values; the garage draws and clicks by them.
#include "game/Part.h"

#include <SDL.h>

#include <array>
#include <string>
#include <vector>

namespace garage {

// Raise states of the lift.
enum UnderCarRaise : int {
    kLiftDown = 0,
    kLiftRaising = 1,
    kLiftUp = 2, // the under-car dialog is shown
    kLiftLowering = 3,
};

inline constexpr int kLiftTopOffset = 55;
inline constexpr double kLiftStepSeconds = 0.02;

// What the lift keeps between frames.
struct LiftMotion {
    int raise = kLiftDown;
    int offset = 0;
    double clock = 0.0;
};

// Moves the lift by `seconds` of play, one pixel of offset per 0.02 s, only while it raises or
// lowers. True when this step brought it to the top (the under-car dialog opens then).
bool StepLift(LiftMotion& lift, double seconds);

// Where the lift picture's top-left corner stands at an offset: it climbs diagonally from
// (80, 172) down to (134, 144) up.
SDL_Point LiftPosition(int offset);
inline constexpr SDL_Point kLiftDownPosition{80, 172};

// One part of the underside as the view offers it.
struct UnderCarRow {
    int category; // kPartDifferential, kPartMuffler or kPartExhaust
    const char* id;
    const char* text;
    SDL_Rect amiga;
    SDL_Rect game2Dos;
    int emptyText; // the game text shown when there is nothing of the kind to offer
};
// In the order the view lays them out: differential, muffler, exhaust manifold.
const std::array<UnderCarRow, 3>& UnderCarRows();
// The row of a category or a zone id; none for anything else.
const UnderCarRow* FindUnderCarRow(int category);
const UnderCarRow* FindUnderCarRow(const std::string& id);

// The lift, the view's backdrop and its "Done" button.
inline constexpr int kLiftPicture = 264;
inline constexpr int kUnderCarBackground = 265;
inline constexpr int kRemovedMufflerPicture = 273;
SDL_Rect UnderCarDoneButton(bool game2Dos);

// The lib.p picture that shows a part of this kind under the car, or -1 when none does: a kind
// outside the category's range has no picture of its own (differential 3 would reach the
// exhausts' pictures), and game 2's DOS art has no picture of a removed muffler.
int UnderCarPictureId(int category, int kind, bool mufflerRemoved, bool game2Dos);

// The picker's rows: the muffler's removal first when it is offered, then the spares' names.
std::vector<std::string> UnderCarPickerRows(int category, const std::vector<Part>& spares, bool offerRemoval);

// The car as the under-car work sees it.
struct UnderCarCar {
    int exhaust = 0;
    int muffler = 0;
    int differential = 0;
    bool mufflerRemoved = false;
    int value = 0;
    int maker = 0; // the car's own maker (a model of maker 4 takes its body's)
};

enum class UnderCarFit {
    kNothing,        // no such row
    kMufflerRemoved, // the old muffler went to the spares
    kRefused,        // the spare is for another maker (bubble 12); nothing changed
    kFitted,
};

// Row `row` of the picker for `category` chosen with "Change": removes the muffler (row 0 when
// removal is offered) or fits that spare, moving the part it replaces to the end of the spares
// (none when the muffler was off) and carrying the difference in price into the car's value.
UnderCarFit FitUnderCarRow(UnderCarCar& car, std::vector<Part>& spares, int category, int row,
                           bool offerRemoval);

} // namespace garage
