// The diner's small life in the whole program (game 1 in both arts, game 2 in its DOS art):
// shots a second apart, while the opponent's car stands, differ only where the pedestrian and
// the figure behind the window are drawn, and where they moved the picture changed.
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/ProgramShot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Print = std::map<std::string, std::string>;

// "x,y,w,h" as the runner prints a drawn sprite; nothing when none is drawn.
std::optional<SDL_Rect> RectOf(const Print& p, const std::string& key) {
    const auto found = p.find(key);
    if (found == p.end() || found->second.empty())
        return std::nullopt;
    SDL_Rect r{};
    char comma = 0;
    std::istringstream in(found->second);
    in >> r.x >> comma >> r.y >> comma >> r.w >> comma >> r.h;
    return r;
}

bool Inside(const std::optional<SDL_Rect>& r, int x, int y) {
    return r && x >= r->x && x < r->x + r->w && y >= r->y && y < r->y + r->h;
}

struct Seen {
    int walkerMoves = 0; // pairs in which the pedestrian moved and his pixels changed
    int windowMoves = 0; // pairs in which the window figure changed and its pixels did
};

// The pedestrian starts on his own within seconds; the window figure, at 6 in 100 a second,
// is started by the script after them.
constexpr int kWalkerShots = 20;
constexpr int kWindowShots = 8;
constexpr int kShots = kWalkerShots + kWindowShots;

Seen Watch(int game, bool dos) {
    testsupport::TempDir home("quill-home");
    testsupport::TempDir folder("quill-game");
    testsupport::WriteGameFolder(folder.path(), {game, dos, false, 375});
    std::string script = "money 1000\ncar 0\ncomplete\nfuel 100\nscene 1\nready\n";
    // A shot, then the state it shows (the next frame's script runs before that frame moves on).
    for (int k = 0; k < kShots; ++k) {
        if (k == kWalkerShots && game == 1)
            script += "dinerwindow\n";
        script += "wait 61\nshot diner" + std::to_string(k) + "\nprint\n";
    }
    script += "quit\n";
    const auto r = testsupport::RunGameScript(home, folder, game, dos, script, testsupport::kHangLimit);
    Seen seen;
    EXPECT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    const auto prints = testsupport::ScriptPrints(r.output);
    EXPECT_GE(prints.size(), static_cast<std::size_t>(kShots)) << r.output;
    if (prints.size() < static_cast<std::size_t>(kShots))
        return seen;
    std::vector<std::unique_ptr<testsupport::ProgramShot>> shots;
    for (int k = 0; k < kShots; ++k)
        shots.push_back(std::make_unique<testsupport::ProgramShot>(home.path() / ("diner" + std::to_string(k) + ".png")));
    for (int k = 0; k + 1 < kShots; ++k) {
        const Print& a = prints[static_cast<std::size_t>(k)];
        const Print& b = prints[static_cast<std::size_t>(k + 1)];
        EXPECT_EQ(a.at("state.scene"), "1");
        const testsupport::ProgramShot& shotA = *shots[static_cast<std::size_t>(k)];
        const testsupport::ProgramShot& shotB = *shots[static_cast<std::size_t>(k + 1)];
        if (!shotA.Loaded() || !shotB.Loaded())
            continue;
        const auto walkerA = RectOf(a, "scene.diner_walker"), walkerB = RectOf(b, "scene.diner_walker");
        const auto windowA = RectOf(a, "scene.diner_window"), windowB = RectOf(b, "scene.diner_window");
        const auto walker = [&](int x, int y) { return Inside(walkerA, x, y) || Inside(walkerB, x, y); };
        // The window figure above the cars' roofs: it changed where its script moved on.
        if (a.at("scene.diner_window_step") != b.at("scene.diner_window_step")) {
            bool changed = false;
            for (int y = 60; y < 105 && !changed; ++y)
                for (int x = 0; x < 320 && !changed; ++x)
                    changed = (Inside(windowA, x, y) || Inside(windowB, x, y)) && !walker(x, y) &&
                              shotA.At(x, y) != shotB.At(x, y);
            seen.windowMoves += changed;
        }
        // While the opponent's car stands still (or is away), the shots differ only where the
        // pedestrian and the window figure are drawn.
        if (a.at("scene.driving") != "0" || b.at("scene.driving") != "0" || a.at("scene.car_x") != b.at("scene.car_x"))
            continue;
        bool walkerChanged = false;
        for (int y = 40; y < 150; ++y)
            for (int x = 0; x < 320; ++x) {
                if (shotA.At(x, y) == shotB.At(x, y))
                    continue;
                const bool window = Inside(windowA, x, y) || Inside(windowB, x, y);
                EXPECT_TRUE(walker(x, y) || window) << "shots " << k << "/" << k + 1 << " differ at " << x << "," << y;
                walkerChanged = walkerChanged || walker(x, y);
            }
        seen.walkerMoves += walkerA && walkerB && walkerA->x != walkerB->x && walkerChanged;
    }
    return seen;
}

TEST(DinerLifeProgram, Game1AmigaPedestrianAndWindowFigure) {
    const Seen seen = Watch(1, false);
    EXPECT_GE(seen.walkerMoves, 1);
    EXPECT_GE(seen.windowMoves, 1);
}

TEST(DinerLifeProgram, Game1DosPedestrianAndWindowFigure) {
    const Seen seen = Watch(1, true);
    EXPECT_GE(seen.walkerMoves, 1);
    EXPECT_GE(seen.windowMoves, 1);
}

TEST(DinerLifeProgram, Game2DosPedestrianOnly) {
    const Seen seen = Watch(2, true);
    EXPECT_GE(seen.walkerMoves, 1);
    EXPECT_EQ(seen.windowMoves, 0);
}

} // namespace
