// Times the program's start: from starting the process to its first frame shown, on generated
// game folders (game 1 alone, and both games with each one named on the command line), side by
// side with a bare SDL program that makes the same window and renderer and shows one cleared
// frame (bare_first_frame), timed from the same point.
//   time_first_frame [--runs N] [--scale N] [--program PATH] [-- program options...]
// Each case runs once untimed (the files reach the page cache), then N times (5 unless given),
// the game and the bare program taking turns; it prints every run, the best and the median of
// each, and the game's over the bare program's. The programs run headless
// (SDL_VIDEODRIVER=offscreen, SDL_AUDIODRIVER=dummy) with a home of their own, and the marker
// library preloaded into them reports their first frame and ends them (support/preload). Time
// a release build: the programs and the marker default to the ones beside this tool.
#include "support/GameFolderWriter.h"
#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Case {
    std::string name;
    fs::path folder;
    std::vector<std::string> args;
};

// Milliseconds from fork to the marker's byte, or nothing when the program ended (or hung for
// 60 s) without showing a frame.
std::optional<double> TimeOneStart(const fs::path& marker, std::vector<std::string> argStore,
                                   const fs::path& folder) {
    testsupport::TempDir home("quill-startup");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    std::vector<char*> argv;
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        // The write end must outlive exec; it was opened close-on-exec with the read end.
        const int markFd = dup(fds[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        setenv("QUILL_FIRST_FRAME_FD", std::to_string(markFd).c_str(), 1);
        setenv("LD_PRELOAD", marker.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("VORLANCE_DATA", folder.c_str(), 1);
        unsetenv("STEAM_DECK");
        if (chdir(home.path().c_str()) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    pollfd pfd{fds[0], POLLIN, 0};
    char mark = 0;
    const bool marked = poll(&pfd, 1, 60000) == 1 && read(fds[0], &mark, 1) == 1;
    const auto end = Clock::now();
    close(fds[0]);
    if (!marked)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!marked)
        return std::nullopt;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The timed runs of one program in one case, and every run as text.
struct Series {
    std::vector<double> times;
    std::string line;
    int failures = 0;

    void Add(const std::optional<double>& ms, bool timed) {
        if (!ms) {
            ++failures;
            line += " failed";
            return;
        }
        char text[32];
        std::snprintf(text, sizeof text, timed ? " %.1f" : " (%.1f)", *ms);
        line += text;
        if (timed)
            times.push_back(*ms);
    }
    double Best() const { return *std::min_element(times.begin(), times.end()); }
    double Median() const {
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

constexpr const char* kUsage =
    "usage: time_first_frame [--runs N] [--scale N] [--program PATH] [-- program options...]\n"
    "Times the program's start, from starting the process to its first frame, on generated game\n"
    "folders, taking turns with a bare SDL program that shows one cleared frame in the same\n"
    "window: each case once untimed, then N times (5 unless given).\n"
    "  --runs N        timed runs of each case (1 or more)\n"
    "  --scale N       the window scale of both programs (the program's default unless given)\n"
    "  --program PATH  the program to time (the quillvane beside this tool unless given)\n"
    "  --help          this text\n"
    "Options after \"--\" go to the program.\n";

int Refuse(const std::string& why) {
    std::fprintf(stderr, "time_first_frame: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// A number from 1 to 1000 after option argv[i]; nothing when there is none.
std::optional<int> NumberAfter(int argc, char** argv, int i) {
    char* end = nullptr;
    const long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
    if (i + 1 == argc || end == argv[i + 1] || *end != '\0' || n < 1 || n > 1000)
        return std::nullopt;
    return static_cast<int>(n);
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::optional<int> scale;
    const fs::path here = fs::canonical("/proc/self/exe").parent_path();
    fs::path program = here / "quillvane";
    const fs::path bare = here / "bare_first_frame";
    const fs::path marker = here / "libquill_first_frame.so";
    std::vector<std::string> extraArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--runs" || arg == "--scale") {
            const std::optional<int> n = NumberAfter(argc, argv, i);
            if (!n)
                return Refuse(arg + " takes a number from 1 to 1000");
            if (arg == "--runs")
                runs = *n;
            else
                scale = *n;
            ++i;
        } else if (arg == "--program") {
            if (i + 1 == argc)
                return Refuse("--program takes the program's path");
            program = fs::absolute(argv[++i]);
        } else if (arg == "--") {
            extraArgs.assign(argv + i + 1, argv + argc);
            break;
        } else {
            return Refuse((arg.size() > 1 && arg[0] == '-' ? "unknown option " : "unexpected argument ") +
                          arg);
        }
    }
    if (!fs::exists(program) || !fs::exists(bare) || !fs::exists(marker)) {
        std::fprintf(stderr, "time_first_frame: needs %s, %s and %s\n", program.c_str(), bare.c_str(),
                     marker.c_str());
        return 2;
    }
    std::vector<std::string> bareArgs{bare.string()};
    if (scale) {
        extraArgs.insert(extraArgs.begin(), {"--scale", std::to_string(*scale)});
        bareArgs.push_back(std::to_string(*scale));
    }

    testsupport::TempDir folders("quill-startup-folders");
    std::vector<Case> cases;
    try {
        testsupport::GameFolderOptions game1;
        testsupport::WriteGameFolder(folders / "game1", game1);
        testsupport::WriteGameFolder(folders / "both", game1);
        testsupport::GameFolderOptions game2;
        game2.game = 2;
        testsupport::WriteGameFolder(folders / "both", game2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "time_first_frame: %s\n", e.what());
        return 1;
    }
    cases.push_back({"game 1 folder", folders / "game1", {}});
    // With both games and none named, the game picker would be the first frame.
    cases.push_back({"both games, --vl1", folders / "both", {"--vl1"}});
    cases.push_back({"both games, --vl2", folders / "both", {"--vl2"}});

    int failures = 0;
    for (const Case& c : cases) {
        std::vector<std::string> gameArgs{program.string()};
        gameArgs.insert(gameArgs.end(), c.args.begin(), c.args.end());
        gameArgs.insert(gameArgs.end(), extraArgs.begin(), extraArgs.end());
        Series game;
        Series floor;
        for (int run = 0; run <= runs; ++run) {
            game.Add(TimeOneStart(marker, gameArgs, c.folder), run > 0);
            floor.Add(TimeOneStart(marker, bareArgs, c.folder), run > 0);
        }
        failures += game.failures + floor.failures;
        if (game.times.empty() || floor.times.empty()) {
            std::printf("%-20s no frame shown\n  game:%s\n  bare:%s\n", c.name.c_str(), game.line.c_str(),
                        floor.line.c_str());
            continue;
        }
        std::printf("%-20s game best %6.1f ms median %6.1f ms | bare SDL best %6.1f ms median %6.1f ms | "
                    "game/bare best %.2fx median %.2fx\n  game:%s\n  bare:%s\n",
                    c.name.c_str(), game.Best(), game.Median(), floor.Best(), floor.Median(),
                    game.Best() / floor.Best(), game.Median() / floor.Median(), game.line.c_str(),
                    floor.line.c_str());
    }
    return failures == 0 ? 0 : 1;
}
