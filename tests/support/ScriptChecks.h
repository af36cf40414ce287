#pragma once
// The script runner's checks and waits for whole-game scripts: failing the run on a log line
// the script did not expect, on a scene not reached in time or a race not finished; driving
// a race with held keys; the career lines that set what a long career would give, each
// printing what it set; and the run's figures at the end.
#include "support/ScriptSyntax.h"
#include "support/ScriptWatch.h"

#include <SDL.h>

#include <array>
#include <chrono>
#include <span>
#include <sstream>
#include <string>
#include <vector>

struct FrameLoopState;

namespace testsupport {

class ScriptChecks {
  public:
    // SDL's notice that its disk audio driver plays into a file is expected of every run.
    ScriptChecks();

    // Before the program starts: the "strict" and "expect" lines at the head of the script
    // (before any other line) hold from the start, so a warning while the program starts up
    // fails a strict run too.
    void Prepare(const std::vector<std::string>& lines);
    // After the program has ended: a warning or error line since the last frame fails the run as
    // one in play does (without a screenshot).
    void Finish();

    // Runs once a frame before the script's lines; false while the script waits (a scene to
    // reach, a race to drive) or once the run has failed.
    bool Frame(FrameLoopState& loop);

    // Runs one of the commands below; false when `command` is none of them.
    //   strict               from here on: a warning or error log line not named by an
    //                        "expect" fails the run
    //   expect TEXT          log lines holding TEXT are expected
    //   reach SCENE [S]      waits for the scene (a number or a name: garage, diner, ...);
    //                        the run fails when it is not shown within S seconds of play (30)
    //   meetking [S]         at the diner: waits until the King stands there ready to be
    //                        challenged, the opponents before him coming and going by the
    //                        game's own rules; the run fails when he has not come within S
    //                        seconds of play (120)
    //   drive [S]            waits for the race and drives it with held keys to its end; the
    //                        run fails when it has not ended within S seconds of play (600)
    //   rep DRAG ROAD [AQUEDUCT]  the reputation
    //   races N              races completed
    //   grudgewins N         grudge nights won
    //   king 0|1             the King's qualification: the King comes to the diner next
    //   kingstage N          game 2: the King beaten in a drag race (1) or a road race (2)
    //   day N                the clock moves to the same hour of day N (from 0)
    //   fail TEXT            fails the run (a check the script cannot make otherwise)
    // Every career line prints "set.KEY=VALUE" for what it set.
    bool Run(const std::string& command, std::istringstream& in, FrameLoopState& loop);
    // The commands above as a script must write them, with the numbers each can use: the play
    // seconds of a wait up to an hour, career figures that the game's own sums keep within its
    // 32-bit fields.
    static std::span<const ScriptCommand> Commands();

    // Fails the run, strict or not, and asks for a screenshot of this frame. The next call of
    // Frame saves the screenshot the last pass took as failure.png, or as the first free
    // failure_N.png (N from 1) where a file has that name: the one asked for here, after a script
    // line; or, called before Frame in the same pass, one the pass before took of the frame that
    // failed (a "shot" line's that could not take its name).
    void Fail(const std::string& reason, FrameLoopState& loop);

    // "set.bankroll=N" for the runner's own "money" line.
    static void PrintSet(const char* key, int value);

    bool Failed() const { return failed_; }
    // A "reach" or "drive" line holds the script's next lines back.
    bool Waiting() const { return reachScene_ >= 0 || driving_ || kingUntil_ >= 0; }
    // The scenes passed, the wall time, the frames a second of wall time and the peak memory.
    void PrintSummary() const;

  private:
    // Takes a `strict` or `expect` line; false for any other command.
    bool Watching(const std::string& command, std::istringstream& in);
    void FinishFailure(FrameLoopState& loop);
    static std::string SaveFailureShot(const std::string& file);
    void PrintLastLines();
    bool Driving(FrameLoopState& loop);
    bool KingStands(FrameLoopState& loop);

    ScriptWatch watch_;
    std::chrono::steady_clock::time_point start_;
    long frames_ = 0;
    bool listening_ = false;
    // The scene waited for and the frame the wait gives up.
    int reachScene_ = -1;
    long reachUntil_ = 0;
    // The frame the wait for the King gives up (-1: no wait).
    long kingUntil_ = -1;
    // The race driven and the frame that gives up on it.
    bool driving_ = false;
    long driveUntil_ = 0;
    int driveFrame_ = 0;
    std::array<Uint8, SDL_NUM_SCANCODES> keys_{};
    bool failed_ = false;
    int failureFrames_ = 0;
};

// Renames `from` to `to` unless a file already has that name (a player's own picture stays as it
// is): 0, else the reason's errno (EEXIST for a name that is taken).
int RenameNoReplace(const std::string& from, const std::string& to);

} // namespace testsupport
