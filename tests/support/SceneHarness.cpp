/*
 * Drives the game's scenes frame by frame for tests, with a clock, settings folder and random seed
 * the test controls. The constructor installs these before it initialises the global State, so
 * loading already runs under them. Input is routed straight to the current scene, Step advances
 * the clock, updates and draws, and Pixel and Shot read the result from the canvas. State, canvas
 * and hooks are shared by the whole process, so g_current records which harness may take the hooks
 * down again.
 */
#include "support/SceneHarness.h"

#include "app/LoadingThread.h"
#include "app/PlayClock.h"
#include "data/AssetManager.h"
#include "data/Settings.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "scene/Scene.h"
#include "support/DrawFixtures.h"
#include "support/GameFolderWriter.h"

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace testsupport {
namespace {

// The scenes' textures belong to this renderer, and the global State keeps its scenes
// until the program ends, so the canvas stays for the whole test program.
SoftwareCanvas& Canvas() {
    static SoftwareCanvas* canvas = new SoftwareCanvas(320, 200);
    return *canvas;
}

// The harness that owns the clock, the settings folder and the sound observer; one made
// while another lives takes them over.
SceneHarness* g_current = nullptr;

} // namespace

// Writes one folder for each combination of the three arguments and hands the same one to later
// callers, so a test must not change its contents. The reference stays valid because the map keeps
// the TempDir.
const std::filesystem::path& GeneratedGameFolder(int game, bool dos, bool noMusic) {
    static std::map<std::tuple<int, bool, bool>, std::unique_ptr<TempDir>> folders;
    auto& folder = folders[{game, dos, noMusic}];
    if (!folder) {
        folder = std::make_unique<TempDir>("quill-scene-game");
        GameFolderOptions options{game, dos, false, 375};
        if (noMusic)
            options.leaveOut = {"mvl.note", "vll.ins", "vll.env"};
        WriteGameFolder(folder->path(), options);
    }
    return folder->path();
}

// The order matters: the settings folder, clock and seed are in place before State::Init runs, and
// the observer is set last, so audioCalls_ starts without the calls made while loading.
SceneHarness::SceneHarness(const SceneHarnessOptions& options) : options_(options) {
    g_current = this;
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_WARN);
    // Video is started once and left running by the destructor, since the canvas outlives each
    // harness.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("scene harness: no video: ") + SDL_GetError());
    Canvas();
    SetConfigDirectoryOverride(settings_.path());
    SetTickSourceForTesting([this] { return now_; });
    SeedRandomEngine(options_.seed);
    AudioManager::SetCallObserverForTesting(nullptr);
    // Drops input that an earlier test left in SDL's queue, which the first Step would otherwise
    // deliver.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    State& state = GetState();
    const std::string folder =
        options_.folder.empty() ? GeneratedGameFolder(options_.game, options_.dos, options_.noMusic).string()
                                : options_.folder;
    auto init = [&] {
        state.Init(options_.debug, folder, options_.mute, options_.game == 2 ? 1 : 0, options_.dos);
    };
    if (options_.loadOffThread) {
        LoadingThread loader;
        if (!loader.Start(init))
            throw std::runtime_error("SceneHarness: no thread to load on");
        // `init` refers to locals of this constructor and the lines below change the same State,
        // so the loader has to finish first.
        loader.Wait();
    } else {
        init();
    }
    // What a game before this one left in the global State.
    state.SetBankroll(5750);
    state.RestartClock(0);
    state.SetJailed(false);
    // Seeded a second time so that the test's random numbers don't depend on how many the loading
    // drew.
    SeedRandomEngine(options_.seed);
    AudioManager::SetCallObserverForTesting(
        [this](const AudioCallRecord& call) { audioCalls_.push_back(call); });
}

// A harness that has been replaced leaves everything alone: if B is made while A lives, destroying
// A must not take away B's clock and settings.
SceneHarness::~SceneHarness() {
    if (g_current != this)
        return;
    g_current = nullptr;
    AudioManager::SetCallObserverForTesting(nullptr);
    // The next test starts with no scene of this one in front of the frame loop.
    GetState().SetCurrentScene(nullptr);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // The installed lambda captured `this`, so it has to go before now_ does. The same holds for
    // the sound observer above.
    SetTickSourceForTesting({});
    SetConfigDirectoryOverride(std::nullopt);
}

// The :: is needed, as the member hides the global function and would otherwise call itself.
State& SceneHarness::GetState() {
    return ::GetState();
}

AssetManager& SceneHarness::Assets() {
    return *::GetState().GetAssetManager();
}

Scene* SceneHarness::CurrentScene() {
    return ::GetState().GetCurrentScene();
}

void SceneHarness::Enter(int sceneId) {
    ::GetState().SetSceneDirect(sceneId);
    FinishFade();
}

void SceneHarness::FinishFade() {
    // Gives up quietly after 125 frames, so a scene that never reaches FADE_SHOWN can't hang the
    // test. The scene is fetched anew each time because a step may switch it.
    for (int i = 0; i < 125; ++i) {
        Scene* scene = CurrentScene();
        if (!scene || scene->GetFadeState() == Scene::FADE_SHOWN)
            return;
        Step();
    }
}

void SceneHarness::Step(int frames) {
    Step(frames, kFrameMs);
}

// One frame is queued events, then the clock, then update and drawing. Time moves only here:
// Step(3, 20) advances now_ by 60 ms, however long the frames really take.
void SceneHarness::Step(int frames, std::uint64_t frameMs) {
    State& state = ::GetState();
    SDL_Renderer* renderer = Canvas().Renderer();
    for (int i = 0; i < frames; ++i) {
        SDL_Event event;
        // The current scene is looked up for each event, as the one before may have changed it.
        while (SDL_PollEvent(&event))
            RouteEvent(event, loop_, state.GetCurrentScene(), renderer);
        now_ += frameMs;
        loop_.frameDelta = frameMs;
        loop_.previousTick = now_;
        Scene* scene = state.GetCurrentScene();
        // The frame loop's own pass, for a window that has the focus.
        UpdatePass(loop_, scene, true);
        // Cleared to black first, so without a scene the canvas reads black and not the last
        // frame.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (scene)
            scene->Render();
        SDL_RenderPresent(renderer);
    }
}

// Bypasses SDL's queue, so the event takes effect at once, without a Step. A timestamp of 0 counts
// as unset and becomes eventTime_; a caller's own is kept.
void SceneHarness::Route(SDL_Event event) {
    if (event.common.timestamp == 0)
        event.common.timestamp = eventTime_;
    RouteEvent(event, loop_, ::GetState().GetCurrentScene(), Canvas().Renderer());
}

void SceneHarness::Move(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    Route(e);
}

// Leaves the button down, for drags and holds; Click adds the release.
void SceneHarness::Press(int x, int y, Uint8 button) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    Route(e);
}

void SceneHarness::Click(int x, int y) {
    // Sets successive clicks 250 ms apart in their timestamps, while the move, press and release
    // of one click share a time. The frame clock now_ doesn't move.
    eventTime_ += 250;
    Move(x, y);
    Press(x, y);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.state = SDL_RELEASED;
    e.button.clicks = 1;
    Route(e);
}

// Sends the press alone; a key that should come up again needs KeyUp. The scancode is looked up
// from the keycode, so handlers reading either field agree.
void SceneHarness::Key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    Route(e);
}

void SceneHarness::KeyUp(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    Route(e);
}

// Sends one text event per byte with no key events, so the text should be plain ASCII. The zeroed
// event already ends the one-character string.
void SceneHarness::Type(const std::string& text) {
    for (char c : text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.text[0] = c;
        Route(e);
    }
}

// Returns copies in the order the calls were made; the name must match exactly.
std::vector<AudioCallRecord> SceneHarness::AudioCallsNamed(const std::string& call) const {
    std::vector<AudioCallRecord> calls;
    for (const AudioCallRecord& record : audioCalls_)
        if (call == record.call)
            calls.push_back(record);
    return calls;
}

std::string SceneHarness::Setting(const std::string& key) const {
    return GetConfigValue(key);
}

// Shows what the last Step drew; routed input is not visible until the next one.
Uint32 SceneHarness::Pixel(int x, int y) const {
    return Canvas().Pixel(x, y);
}

std::vector<Uint32> SceneHarness::Shot() const {
    constexpr int kWidth = 320;
    constexpr int kHeight = 200;
    std::vector<Uint32> frame(std::size_t{kWidth} * kHeight);
    // Stored row by row: the point (5, 2) is at 2 * 320 + 5 = 645.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame[static_cast<std::size_t>(y) * kWidth + x] = Pixel(x, y);
    return frame;
}

int DifferingPixels(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
    int differing = 0;
    // Only the length both share is compared, so an empty shot differs from nothing and gives 0.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        differing += a[i] != b[i];
    return differing;
}

} // namespace testsupport
