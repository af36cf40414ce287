#include "app/Program.h"

#include "app/Display.h"
#include "app/FrameLoop.h"
#include "app/Gamepad.h"
#include "app/LoadingThread.h"
#include "app/MouseCursor.h"
#include "app/Recording.h"
#include "app/SteamDeck.h"
#include "app/Toast.h"
#include "data/AssetLoadError.h"
#include "data/AssetManager.h"
#include "data/GameFolder.h"
#include "data/GameTable.h"
#include "data/Settings.h"
#include "game/SaveSelfTest.h"
#include "game/State.h"
#include "gfx/Renderer.h"
#include "ui/SetupScreen.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace {

// A failed start is logged at error priority so that it is never silent.
void LogFatal(const char* format, const char* detail) {
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, format, detail);
}

GameAvailability FindGames(const std::filesystem::path& gameDir) {
    GameAvailability have;
    for (GameId game : {kGame1, kGame2}) {
        have.amiga[game] = HasAmigaGame(gameDir, game);
        have.dos[game] = HasDosGame(gameDir, game);
    }
    return have;
}

// The start-up steps that run beside the window. While the window, the renderer and the
// controller are made (creating an accelerated renderer loads the system's graphics driver,
// which takes a while), the game folder is looked for and, unless the player has to be asked
// first, the game is loaded: its files read, its pictures decoded, its cars painted and its
// scenes built. Only the sound waits until those are made: they change SDL's hints, which SDL
// keeps without a lock, and opening the mixer and the sound devices reads them (so does each
// device's thread). Nothing here touches the window or the renderer.
struct StartUp {
    // Whether SDL's sound system started: set by the main thread before the go-ahead.
    bool soundSystem = true;
    bool mixerOpen = false;
    bool mute = false;
    bool showSetup = false;
    std::filesystem::path gameDir;
    // A folder found among the candidates is saved by the main thread once the game has
    // started: a start that fails writes no setting.
    bool saveGameDir = false;
    GameAvailability have;
    GameChoice choice;
    bool pickerRuns = false;
    bool loading = false;
    bool onThread = false;
    // Last, so that it is destroyed first: the thread ends before anything it uses goes, also
    // when the start is left by an exception.
    LoadingThread load;

    // Starts the loading thread; when none can be made, `Finish` runs the same steps.
    void Begin(State& state, const StartOptions& options) {
        onThread = load.Start([this, &state, &options] {
            FindGame(options);
            LoadGame(state, options);
            if (loading)
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                            "Game loaded beside the window; its sound waits for the window");
            if (load.WaitForGoAhead())
                OpenSound(state, options);
        });
    }

    // Called once the window, the renderer and the controller are made: lets the loading go
    // on and waits for it, then throws what it threw.
    void Finish(State& state, const StartOptions& options) {
        load.GoAhead();
        if (onThread) {
            load.Wait();
            return;
        }
        FindGame(options);
        LoadGame(state, options);
        OpenSound(state, options);
    }

  private:
    void FindGame(const StartOptions& options) {
        choice = {options.game, options.dosWanted};
        showSetup = options.showSetup;
        if (!showSetup) {
            try {
                const FoundGameDirectory found = LocateGameDirectory();
                gameDir = found.path;
                saveGameDir = found.save;
            } catch (const AssetLoadError&) {
                showSetup = true;
            }
        }
        if (showSetup)
            return;
        have = FindGames(gameDir);
        pickerRuns = ShouldRunPicker(options, ListGameChoices(have));
    }

    // Everything of the game but its sound, unless the player is asked first.
    void LoadGame(State& state, const StartOptions& options) {
        if (showSetup || pickerRuns)
            return;
        choice = ResolveGameChoice(choice, false, have);
        loading = true;
        state.Load(options.debug, gameDir.string(), options.mute, choice.game, choice.dos);
    }

    void OpenSound(State& state, const StartOptions& options) {
        // Nothing is ever played through the mixer; a machine without a sound device still
        // runs the game, silent. Without SDL's sound system (the main thread has said so)
        // there is no mixer to open.
        mute = options.mute || !soundSystem;
        if (soundSystem) {
            if (Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 4096) == 0) {
                mixerOpen = true;
            } else {
                SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "error opening audio: %s\n", Mix_GetError());
                mute = true;
            }
        }
        if (loading)
            state.OpenSound(!mute);
    }
};

struct Video {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;

    void Shutdown(StartUp& start) {
        start.load.Join();
        // The toast's picture is a texture of this renderer.
        ReleaseToast();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SetRenderer(nullptr);
        SetWindow(nullptr);
        renderer = nullptr;
        window = nullptr;
        if (start.mixerOpen)
            Mix_CloseAudio();
        GetGamepad().Close();
        SDL_Quit();
    }
};

} // namespace

std::vector<GameChoice> ListGameChoices(const GameAvailability& have) {
    std::vector<GameChoice> choices;
    for (GameId game : {kGame1, kGame2}) {
        if (have.amiga[game])
            choices.push_back({game, false});
        if (have.dos[game])
            choices.push_back({game, true});
    }
    return choices;
}

bool ShouldRunPicker(const StartOptions& options, const std::vector<GameChoice>& choices) {
    return !options.gameForced && !options.selfTest && choices.size() >= 2;
}

GameChoice ResolveGameChoice(GameChoice choice, bool pickerRan, const GameAvailability& have) {
    if (!pickerRan) {
        const GameId other = choice.game == kGame2 ? kGame1 : kGame2;
        if (!have.amiga[choice.game] && have.amiga[other])
            choice.game = other;
    }
    choice.dos = choice.dos && have.dos[choice.game];
    return choice;
}

int RunProgram(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const ParsedCommandLine parsed = ParseCommandLine(args);
    if (parsed.action == CommandLineAction::PrintVersion) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    if (parsed.action == CommandLineAction::PrintHelp) {
        std::fputs(UsageText(argc > 0 ? argv[0] : "quillvane").c_str(), stdout);
        return 0;
    }
    const StartOptions& options = parsed.options;

    // The software cursor is made before SDL starts, as a process-wide object, and so never on
    // the loading thread: making it hides the system cursor, a window call. SDL shows the system
    // cursor again as it starts; the program hides it before the game's first scene.
    GetMouseCursor();

    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Debug mode: %s", options.debug ? "ENABLED" : "DISABLED");
    SDL_SetHint("SDL_ENABLE_SCREEN_KEYBOARD", "0");
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        LogFatal("error initializing SDL: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION,
                       options.debug ? SDL_LOG_PRIORITY_VERBOSE : SDL_LOG_PRIORITY_WARN);
    // Its loading thread uses it and the options; it joins the thread as it goes, before the
    // options do, whichever way the start is left.
    StartUp start;

    if (options.scale >= 1)
        SetWindowScale(options.scale);
    else if (int saved = LoadWindowScaleSetting(); saved > 0)
        SetWindowScale(saved);
    else
        SetWindowScale(4);
    const bool fullscreen =
        options.fullscreenRequest >= 0 ? options.fullscreenRequest == 1 : LoadFullscreenSetting();
    const int scale = GetWindowScale();
    State& state = GetState();
    Video video;
    start.Begin(state, options);

    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Creating window: %dx%d (%dx)", 320 * scale, 200 * scale,
                scale);
    video.window = SDL_CreateWindow("Quillvane 0.7.0", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    320 * scale, 200 * scale, options.debug ? SDL_WINDOW_RESIZABLE : 0);
    if (!video.window) {
        LogFatal("error creating window: %s\n", SDL_GetError());
        video.Shutdown(start);
        return 1;
    }
    SetWindow(video.window);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (scale == 1) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Using software renderer for original size mode");
    }
    video.renderer =
        SDL_CreateRenderer(video.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!video.renderer) {
        LogFatal("error creating renderer: %s\n", SDL_GetError());
        video.Shutdown(start);
        return 1;
    }
    SetRenderer(video.renderer);
    SDL_RenderSetIntegerScale(video.renderer, SDL_TRUE);
    if (fullscreen)
        SetFullscreen(true);

    GetGamepad().Open();
    SDL_StopTextInput();
    if (IsSteamDeck()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Steam Deck detected - optimizing for handheld experience");
        GetMouseCursor().SetUsingGamepad(true);
    } else {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Running on desktop/laptop system");
    }

    // Without a sound system (no sound device, or a sound driver that is missing or misnamed)
    // the game runs silent, as it does when the mixer cannot open. It starts after the window,
    // the renderer and the controller, which set SDL's hints: a sound driver's threads read them.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "error initializing audio, running without sound: %s",
                    SDL_GetError());
        start.soundSystem = false;
    }

    // The window, the renderer and the controller are made: the loading thread opens the
    // mixer and the game's sound. What asks the player runs here, with the window.
    std::exception_ptr loadFailure;
    try {
        start.Finish(state, options);
    } catch (...) {
        loadFailure = std::current_exception();
    }
    std::filesystem::path gameDir = start.gameDir;
    GameChoice choice = start.choice;
    bool saveGameDir = start.saveGameDir;
    // The folder is stored once the game it holds has started, or when the player, with a
    // folder in hand, closes the picker; a start that fails stores nothing.
    const auto storeGameDir = [&] {
        if (saveGameDir)
            SaveGamePath(gameDir);
    };
    if (start.showSetup) {
        const std::filesystem::path chosen = RunConfigScreen(video.renderer);
        if (chosen.empty()) {
            video.Shutdown(start);
            return 0;
        }
        gameDir = chosen;
        saveGameDir = true;
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Game data: %s (config screen)", gameDir.string().c_str());
    }
    if (!start.loading) {
        const GameAvailability have = start.showSetup ? FindGames(gameDir) : start.have;
        const std::vector<GameChoice> choices = ListGameChoices(have);
        const bool pickerRuns = ShouldRunPicker(options, choices);
        if (pickerRuns && !RunGamePicker(video.renderer, choices, choice)) {
            storeGameDir();
            video.Shutdown(start);
            return 0;
        }
        choice = ResolveGameChoice(choice, pickerRuns, have);
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Playing %s, %s version", GetGameTableEntry(choice.game).title,
                choice.dos ? "DOS" : "Amiga");

    LoadAspectSetting(choice.dos);
    SDL_ShowCursor(SDL_DISABLE);

    try {
        if (loadFailure)
            std::rethrow_exception(loadFailure);
        if (!start.loading)
            state.Init(options.debug, gameDir.string(), start.mute, choice.game, choice.dos);
        GetMouseCursor().LoadCursorTextures(state.GetAssetManager()->GetIcons());
        GetMouseCursor().SetCursorType(1);
        state.SetScene(state.SkipIntro() || options.selfTest ? 7 : 12);
        if (options.selfTest) {
            const bool passed = RunSaveSelfTest();
            if (passed)
                storeGameDir();
            video.Shutdown(start);
            return passed ? 0 : 1;
        }
        storeGameDir();
    } catch (const std::exception& e) {
        LogFatal("Failed to initialize game state: %s", e.what());
        video.Shutdown(start);
        return 1;
    }

    SDL_RenderSetLogicalSize(video.renderer, 320, GetLogicalHeight());
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Using upscaled window - logical size set to %dx%d", 320,
                GetLogicalHeight());

    RunFrameLoop(video.renderer);

    StopRecording();
    state.SaveSettings();
    video.Shutdown(start);
    return 0;
}
