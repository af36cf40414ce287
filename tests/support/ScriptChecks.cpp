#include "support/ScriptChecks.h"

#include "app/Display.h"
#include "app/FrameLoop.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "race/Driving.h"
#include "race/RaceSim.h"
#include "race/Racing.h"
#include "scenes/Diner.h"
#include "support/RaceDriver.h"
#include "support/ScriptSyntax.h"
#include "support/TextParts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace testsupport {

namespace {

// A frame of the runner's play clock.
constexpr long kFrameMs = 16;

long SecondsToFrames(int seconds) {
    return static_cast<long>(seconds) * 1000 / kFrameMs;
}

// The seconds of play a wait may give up after, and the career figures a script may set: nine
// digits, so that what the game adds to two of them stays within its 32-bit fields.
constexpr long long kMaxPlaySeconds = 3600;
constexpr long long kMaxFigure = 999'999'999;

// A scene by its number or its name.
ScriptArgument SceneArgument() {
    ScriptArgument scene{"SCENE", ScriptArgument::kNumber, 0, SCENE_SFX_DEBUG};
    for (int id = 0; id <= SCENE_SFX_DEBUG; ++id)
        if (const std::string name = SceneName(id); name != std::to_string(id))
            scene.words.push_back(name);
    scene.wordsAre = "a scene's name";
    return scene;
}

} // namespace

std::span<const ScriptCommand> ScriptChecks::Commands() {
    using Arg = ScriptArgument;
    const Arg seconds{"S", Arg::kNumber, 0, kMaxPlaySeconds, true};
    const Arg count{"N", Arg::kNumber, 0, kMaxFigure};
    static const std::vector<ScriptCommand> commands = {
        {"strict"},
        {"expect", {{"TEXT", Arg::kText}}},
        {"reach", {SceneArgument(), seconds}},
        {"meetking", {seconds}},
        {"drive", {seconds}},
        {"rep",
         {{"DRAG", Arg::kNumber, -kMaxFigure, kMaxFigure},
          {"ROAD", Arg::kNumber, -kMaxFigure, kMaxFigure},
          {"AQUEDUCT", Arg::kNumber, -kMaxFigure, kMaxFigure, true}}},
        {"races", {count}},
        {"grudgewins", {count}},
        {"king", {{"N", Arg::kNumber, 0, 1}}},
        {"kingstage", {{"N", Arg::kNumber, 0, 2}}},
        // The hour of day N stays within the clock's ticks, 3600 a day.
        {"day", {{"N", Arg::kNumber, 0, kMaxFigure / 3600 - 1}}},
        {"fail", {{"TEXT", Arg::kText}}},
    };
    return commands;
}

ScriptChecks::ScriptChecks() : start_(std::chrono::steady_clock::now()) {
    watch_.Install();
    watch_.Expect("You are using the SDL disk i/o audio driver!");
    watch_.Expect(" Writing to file [");
}

bool ScriptChecks::Watching(const std::string& command, std::istringstream& in) {
    if (command == "strict") {
        watch_.SetStrict(true);
    } else if (command == "expect") {
        std::string part;
        std::getline(in >> std::ws, part);
        watch_.Expect(part);
    } else {
        return false;
    }
    return true;
}

void ScriptChecks::Prepare(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string command;
        if (!(in >> command) || command[0] == '#')
            continue;
        if (!Watching(command, in))
            return;
    }
}

void ScriptChecks::Finish() {
    if (failed_)
        return;
    std::string line;
    if (!watch_.TakeUnexpected(line))
        return;
    const std::string reason = "unexpected log line at exit: " + line;
    failed_ = true;
    std::printf("FAIL: %s (%.1f s of play)\nfailure.shot=\n", reason.c_str(),
                static_cast<double>(frames_ * kFrameMs) / 1000);
    PrintLastLines();
}

void ScriptChecks::PrintSet(const char* key, int value) {
    std::printf("set.%s=%d\n", key, value);
    std::fflush(stdout);
}

bool ScriptChecks::Frame(FrameLoopState& loop) {
    ++frames_;
    if (!listening_) {
        // The program has set its log level by the first frame; the watch hears the
        // information lines too, for a failure's report.
        watch_.Listen(SDL_LOG_PRIORITY_INFO);
        listening_ = true;
    }
    if (failed_) {
        FinishFailure(loop);
        return false;
    }
    State& state = GetState();
    const int scene = state.GetSceneId();
    if (watch_.NoteScene(scene)) {
        std::printf("passed=%s t=%.1f\n", SceneName(scene).c_str(), static_cast<double>(frames_ * kFrameMs) / 1000);
        std::fflush(stdout);
    }
    std::string line;
    if (watch_.TakeUnexpected(line)) {
        Fail("unexpected log line: " + line, loop);
        return false;
    }
    if (driving_ && !Driving(loop))
        return false;
    if (kingUntil_ >= 0 && !KingStands(loop))
        return false;
    if (reachScene_ >= 0) {
        if (scene != reachScene_) {
            if (frames_ > reachUntil_)
                Fail("scene " + SceneName(reachScene_) + " not reached in time", loop);
            return false;
        }
        reachScene_ = -1;
    }
    return true;
}

// True once the King stands ready at the diner.
bool ScriptChecks::KingStands(FrameLoopState& loop) {
    State& state = GetState();
    const auto* diner = dynamic_cast<const Diner*>(state.GetCurrentScene());
    if (diner && diner->IsOpponentReady() && state.IsKing(diner->GetCurrentOpponent())) {
        kingUntil_ = -1;
        return true;
    }
    if (frames_ > kingUntil_)
        Fail("the King did not come to the diner in time", loop);
    return false;
}

// True once the race has ended; until then the driver holds this frame's keys.
bool ScriptChecks::Driving(FrameLoopState& loop) {
    if (frames_ > driveUntil_) {
        Fail("the race did not end in time", loop);
        return false;
    }
    State& state = GetState();
    ::Driving* driving = state.GetDriving();
    Racing* racing = driving ? driving->GetRacing() : nullptr;
    if (state.GetSceneId() != SCENE_DRIVING || !racing)
        return false; // the race has not started yet
    if (driving->IsRaceOver()) {
        racing->SetKeyboardStateForTesting(nullptr);
        driving_ = false;
        const vlrace::RaceEndContext& end = driving->GetEndContext();
        std::printf("race.won=%d\nrace.end_flags=%d\nrace.frames=%d\n", end.won ? 1 : 0,
                    static_cast<int>(end.endFlags), driveFrame_);
        std::fflush(stdout);
        return true;
    }
    const vlrace::RaceSim& sim = racing->GetSim();
    if (sim.GetSimRaceType() == vlrace::kSimAqueduct)
        HoldAqueductDriverKeys(sim, driveFrame_++, keys_.data(), racing->GetChannel());
    else
        HoldRoadDriverKeys(sim, driveFrame_++, keys_.data(), &racing->GetRoad());
    racing->SetKeyboardStateForTesting(keys_.data());
    return false;
}

bool ScriptChecks::Run(const std::string& command, std::istringstream& in, FrameLoopState& loop) {
    State& state = GetState();
    Reputation& rep = state.GetReputation();
    int a = 0;
    if (Watching(command, in)) {
        // strict or expect, taken mid-script as at its head
    } else if (command == "reach") {
        std::string name;
        in >> name;
        int seconds = 30;
        in >> seconds;
        reachScene_ = SceneFromName(name);
        reachUntil_ = frames_ + SecondsToFrames(seconds);
        if (reachScene_ < 0)
            Fail("no scene " + name, loop);
    } else if (command == "drive") {
        int seconds = 600;
        in >> seconds;
        driving_ = true;
        driveFrame_ = 0;
        keys_.fill(0);
        driveUntil_ = frames_ + SecondsToFrames(seconds);
    } else if (command == "meetking") {
        int seconds = 120;
        in >> seconds;
        kingUntil_ = frames_ + SecondsToFrames(seconds);
    } else if (command == "rep") {
        int drag = 0, road = 0, aqueduct = rep.aqueduct_rep;
        if (!(in >> drag >> road))
            return false;
        in >> aqueduct;
        rep.drag_rep = drag;
        rep.road_rep = road;
        rep.aqueduct_rep = aqueduct;
        PrintSet("drag_rep", drag);
        PrintSet("road_rep", road);
        PrintSet("aqueduct_rep", aqueduct);
    } else if (command == "races" && in >> a) {
        rep.races_completed = a;
        PrintSet("races", a);
    } else if (command == "grudgewins" && in >> a) {
        rep.grudge_won = a;
        PrintSet("grudge_won", a);
    } else if (command == "king" && in >> a) {
        state.SetKingQualified(a != 0);
        PrintSet("king_qualified", a != 0 ? 1 : 0);
    } else if (command == "kingstage" && in >> a) {
        rep.king_stage = a;
        PrintSet("king_stage", a);
    } else if (command == "day" && in >> a) {
        // The same hour of day A: 3600 ticks a day.
        state.SetElapsedTicks(a * 3600 + state.GetElapsedTicks() % 3600);
        PrintSet("day", a);
        PrintSet("ticks", state.GetElapsedTicks());
    } else if (command == "fail") {
        std::string reason;
        std::getline(in >> std::ws, reason);
        // The script's words show as its lines do in the runner's other lines.
        Fail(ShownScriptText(reason), loop);
    } else {
        return false;
    }
    return true;
}

void ScriptChecks::Fail(const std::string& reason, FrameLoopState& loop) {
    if (failed_)
        return;
    failed_ = true;
    failureFrames_ = 0;
    std::printf("FAIL: %s (scene %s, %.1f s of play)\n", reason.c_str(), SceneName(GetState().GetSceneId()).c_str(),
                static_cast<double>(frames_ * kFrameMs) / 1000);
    std::fflush(stdout);
    // This frame is drawn as it stands and saved.
    ResetScreenshotStateForTesting();
    loop.screenshotRequested = true;
}

void ScriptChecks::FinishFailure(FrameLoopState& loop) {
    if (failureFrames_++ > 0)
        return;
    if (::Driving* driving = GetState().GetDriving())
        if (Racing* racing = driving->GetRacing())
            racing->SetKeyboardStateForTesting(nullptr);
    // The file the program wrote for the failing frame, and no other: the working folder may
    // hold a player's own screenshots.
    std::string saved;
    if (!loop.screenshot.file.empty()) {
        saved = SaveFailureShot(loop.screenshot.file);
        loop.screenshot = {};
    }
    std::error_code ec;
    std::printf("failure.shot=%s\n",
                saved.empty() ? "" : std::filesystem::absolute(saved, ec).string().c_str());
    PrintLastLines();
    loop.quitRequested = true;
}

// The program's file `file` becomes failure.png, or failure_N.png for the first N from 1 whose
// name no file has: a player's file of that name stays as it is, also one made while the names
// are tried. Empty, with a line saying why, when none could be taken.
std::string ScriptChecks::SaveFailureShot(const std::string& file) {
    for (int n = 0;; ++n) {
        const std::string name = n == 0 ? "failure.png" : "failure_" + std::to_string(n) + ".png";
        const int error = RenameNoReplace(file, name);
        if (error == 0)
            return name;
        if (error != EEXIST) {
            std::printf("failure.shot: %s cannot be renamed %s (%s)\n", file.c_str(), name.c_str(),
                        std::strerror(error));
            return {};
        }
    }
}

void ScriptChecks::PrintLastLines() {
    const std::deque<std::string> last = watch_.LastLines();
    std::printf("failure.log (last %zu lines):\n", last.size());
    for (const std::string& line : last)
        std::printf("  %s\n", line.c_str());
    std::fflush(stdout);
}

void ScriptChecks::PrintSummary() const {
    std::string scenes;
    for (int scene : watch_.ScenesPassed())
        AppendItem(scenes, ",", SceneName(scene));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::printf("run.scenes=%s\nrun.wall_s=%.2f\nrun.frames=%ld\nrun.play_s=%.1f\nrun.fps=%.0f\nrun.peak_rss_mb=%.1f\n",
                scenes.c_str(), wall, frames_, static_cast<double>(frames_ * kFrameMs) / 1000,
                wall > 0 ? static_cast<double>(frames_) / wall : 0.0, static_cast<double>(PeakResidentKb()) / 1024);
    std::fflush(stdout);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that kind of rename: a new link fails on a name that is taken.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

} // namespace testsupport
