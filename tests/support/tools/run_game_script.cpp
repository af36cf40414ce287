// Plays a script of input through the real program on a game folder and prints the game's
// saved fields: run_game_script FOLDER SCRIPT [program options...]
//
// The play clock runs 16 ms a frame and the game clock runs as for a window that has the
// focus, so a script plays the same every time. Script lines
// (blank lines and lines starting with '#' are skipped; N and the like are whole numbers, and a
// line the runner cannot read refuses the script, see below):
//   money N              bankroll
//   car N                a new car of merged car spec N becomes the current car
//   complete             the current car gets every part it lacks
//   fuel N               the current car's fuel in tenths
//   scene N              switches straight to scene N (no fuel, no cruise)
//   wait N               lets N frames pass (N from 0)
//   ready                waits (at most 10 s) until the scene is shown and no car moves
//   move X Y | click X Y | key NAME | type TEXT
//                        X Y: a point of the 320x200 picture; NAME: an SDL key name (Escape,
//                        Return, F5...) of one word or the one character its key types (a
//                        name with a blank, "Left Shift", is not one a line can give)
//   clickzone ID         clicks zone ID of the open modal dialog, else of the current scene,
//                        where no zone before it covers it, as near its middle as that allows
//   hoverzone ID         moves the mouse there without a click (the zone's text and the bankroll
//                        come up on the status line)
//   race TYPE BET        the next race: type (0 drag, 1 road, 2 aqueduct, 3 grudge) and bet, no
//                        pink slips
//   endrace FLAGS        ends the running race with the player's end flags (1: lost), as the
//                        simulation would
//   value N              the current car's value
//   spare C K V W        a spare of category C, kind K, vendor V and wear W at its table price
//   buyad N              in the newspaper: clicks part ad N and the purchase dialog's default
//                        button
//   buypart C K...       in the newspaper: buys (as buyad) the first part ad of category C and
//                        one of the kinds K that fits the current car's maker
//   clickrow N           scrolls the modal list dialog to row N and clicks it; "clickrow car"
//                        takes the current car's row of the garage's car list
//   clickbutton TEXT     clicks the modal dialog's button of that text
//   songs N              before the program starts: the sound system gets players that open;
//                        when run: N short PC-speaker songs "Song 1".. become the music played
//                        (N from 1 to 100)
//   print                prints the saved fields, one "state.KEY=VALUE" line each (and where
//                        a car scene's car is, "scene.car_x" and "scene.driving"; with a status
//                        line, "scene.status_money": the bankroll when the line's pixels show
//                        "Bankroll: $" and it, else "none"), and the music:
//                        "state.music_source", "state.music_song", "state.music_index",
//                        "state.music_count" and "state.music_played": the song indexes the
//                        music source has played, in order, as the frames saw them (from the
//                        first frame, or from the frame the source changed); the current
//                        car's "state.car_body" (front bumper, rear bumper, roof: 1 stripped
//                        or chopped), "state.car_decal"
//                        and "state.car_decal_file" (a sticker file's name);
//                        the visible bubbles' numbers as "scene.bubbles"; in the garage its
//                        spare-part rows as "scene.spare_list" (labels) and "scene.spare_refs"
//                        (category/index/cost/wear), and which of its dialogs is open
//                        ("scene.dialog"), the tire change's phase ("scene.tire_phase") and the
//                        transmission view's slot ("scene.trans_slot"); the open modal dialog's
//                        texts, button texts and the names of the images it shows now,
//                        "|"-joined, as "scene.dialog_texts",
//                        "scene.dialog_buttons" and "scene.dialog_images"; in game 2's ending
//                        "scene.ending_state" and "scene.ending_ready", in game 1's ending
//                        "scene.ending_state", "scene.ending_king" and "scene.ending_speech", in
//                        the hall of fame "scene.hall_rows", "scene.hall_new_row" and
//                        "scene.hall_typing", in the intro
//                        "scene.intro_done" and "scene.intro_stage" (the DOS picture shown, -1
//                        in the Amiga art)
//                        The current car's parts: "state.car_engine", "state.car_manifold",
//                        "state.car_gearbox" and "state.car_tires" as kind/wear/vendor/fitted,
//                        "state.car_carbs" per slot ("-" for an empty one), "state.car_under"
//                        as exhaust/muffler/differential/muffler removed, "state.car_tunes" as
//                        game 1's level/game 2's tune, "state.car_rating"; each spare list in
//                        order as kind/wear/vendor, ";"-joined ("state.spare_engines", ...);
//                        in game 1's garage the bay's slot states ("scene.bay_slots"), in
//                        game 2's its slot states, wire and tuning ("scene.vl2_bay",
//                        "scene.vl2_wire", "scene.vl2_tuning"); in a
//                        race the player's tables ("scene.race_gears", "scene.race_automatic",
//                        "scene.race_top_speed"); "state.day"; the race's "scene.race_over" and
//                        "scene.race_message", the player's "scene.race_speed", "scene.race_gear",
//                        "scene.race_segment", "scene.race_flags" and "scene.race_time"
//                        (tenths), "scene.cruising" and "scene.status_cruise" (1 when the
//                        status line's pixels show "Cruising in town..."); in game 2 the
//                        Rodada Raraz night's "state.grudge_*" lines and, on its screen,
//                        "scene.grudge_*" (see support/TownPrints.h); at the diner
//                        "scene.diner_walker" and "scene.diner_window" (where the pedestrian
//                        and the window figure are drawn, "x,y,w,h") and their steps
//                        "scene.diner_walker_step", "scene.diner_window_step", and its opponent
//                        ("scene.diner_opponent", "scene.diner_king", "scene.diner_text")
//   sleep MS             lets MS milliseconds of real time pass (the audio devices play on), at
//                        most an hour
//   record [NAME]        starts recording every sound source to HOME/NAME.<source>.pcm
//                        (NAME "recording" when left out); the files hold what the devices
//                        played and nothing else: no silence stands in for time a device
//                        fell behind, so what a file holds does not depend on the machine's
//                        speed
//   recorded SOURCE N [S]  lets real time pass, as "sleep", until the recording's file of
//                        SOURCE holds N bytes; after S seconds (60, at most 3600) it gives up
//                        and the run fails
//   stoprecord           ends the recording (the files stay) and prints
//                        "record.SOURCE=BYTES" for each file written
//   shot NAME            saves this frame as NAME.png in the working folder (F5's screenshot,
//                        its 500 ms guard reset); a frame not saved under that name (a full
//                        disk, a folder that is not there, a file of that name already there)
//                        fails the run; a NAME the program gave that frame's own file
//                        ("shot screenshot_1" where no screenshot was taken before) keeps it
//   jailed N             the player is in jail (1) or free (0)
//   ticks N              the game clock's elapsed ticks (3600 a day: "ticks 10800" is day 3)
//   raceover             waits (at most 5000 frames) until the running race is over; at once
//                        when no race runs
//   dinerwindow          at the diner: the figure behind the window starts its script now
//   hold KEY | release KEY
//                        the race reads KEY (an SDL key name of one word: Up, Down, Left,
//                        Right, Space) as held down from now on, or no longer; the keys are
//                        the race's own keyboard, so they send no events
//   quit                 asks the program to quit
// and the checks and career lines of whole-game scripts (support/ScriptChecks.h): strict,
// expect, reach, meetking, drive, rep, races, grudgewins, king, kingstage, day, fail.
//
// Every line is read before the program starts. A line the runner cannot read (an unknown
// command, an argument missing, left over or not of its kind, a number that is not a whole
// number the command can use, a key name the keyboard lacks: see ScriptCommands below) refuses
// the script with status 2 and a line naming the file, the line's number, its text (its control
// bytes and bytes that are not UTF-8 escaped, a long line cut) and why; so does a SCRIPT that is
// not a text file (a folder, a file with a NUL byte, a UTF-8 byte-order mark before the first
// line).
//
// Once the script's last line has run (a wait on it over), the run ends as "quit" ends it. At the
// end the runner prints the scenes passed, the wall time, the frames a second and the peak memory;
// a failed check exits with status 1 after printing the failure's screenshot and the last log lines
// (the frame is saved in the working folder as failure.png, or as failure_N.png, the first free N
// from 1, where a file has that name: no file is replaced). So does a line the runner could not
// carry out where it ran (no button, zone, list row, part ad or car of that name or number, no
// current car, race, recording, diner or sound system, a recording that did not grow in time or was
// not written whole, a shot not saved under its name), strict or not, its failure naming the line.
// A run that ends before its script does, for a reason the script did not ask for (the program
// ending before the game), or that is stopped from outside (SIGTERM or SIGINT, the window closed),
// even as it was ending, exits with status 3 and a line naming the script line it had reached,
// whatever the script holds (a script of comments or of nothing too); a signal that comes once the
// runner has its result ends it as the signal does by default. The game quitting on the script's
// input (its Quit clicked) is the script's own end.
#include "app/Display.h"
#include "app/FrameLoop.h"
#include "app/PlayClock.h"
#include "app/Program.h"
#include "audio/AudioManager.h"
#include "audio/PcmDump.h"
#include "data/AssetManager.h"
#include "data/GameFolder.h"
#include "data/Settings.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "race/CarState.h"
#include "race/Driving.h"
#include "race/RaceSim.h"
#include "race/Racing.h"
#include "garage/Garage.h"
#include "scene/CarScene.h"
#include "scene/Zone.h"
#include "scenes/Diner.h"
#include "scenes/GrudgeNight.h"
#include "scenes/Newspaper.h"
#include "scenes/NewspaperRules.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"
#include "support/FakeSoundPlayers.h"
#include "support/ScriptChecks.h"
#include "support/ScriptSyntax.h"
#include "support/StatePrints.h"
#include "support/TextParts.h"
#include "support/UnwritableFolder.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::uint64_t g_now = 1000;
// The signal that asked the run to stop (SIGTERM, SIGINT), 0 while none has. The program's own
// threads may take the signal too.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
// Whether the window was closed from outside.
std::atomic<bool> g_windowClosed{false};

// SDL would turn the signal into a quit event like any other; the runner takes it first, so that
// a run stopped from outside is not mistaken for one its script ended. A second signal finds the
// run not answering and ends the process as the signal does by default.
extern "C" void OnStopSignal(int signal) {
    int none = 0;
    if (!g_stopSignal.compare_exchange_strong(none, signal)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

// Only where the signal has its default action (SDL leaves the runner's alone then): one the
// caller ignores, as a shell does SIGINT for its background jobs, stays ignored. A write the
// signal interrupts (a print blocked on a full pipe) goes on where it was: cut short, its stream
// would drop what it had not written yet.
void CatchStopSignals() {
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler != SIG_DFL)
            continue;
        action.sa_handler = OnStopSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

// The signals CatchStopSignals took have their default action again.
void StopCatchingSignals() {
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == OnStopSignal)
            std::signal(signal, SIG_DFL);
    }
}

const char* SignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

int WatchWindow(void*, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE)
        g_windowClosed = true;
    return 1;
}

// A signal or the window closed: the run is to stop where it is.
bool StoppedFromOutside() {
    return g_stopSignal != 0 || g_windowClosed;
}

// One step of a real-time wait, which hears a stop from outside after it. No frame runs while it
// waits, so it takes in the window system's events itself (on the main thread, where the frames
// run): a window manager's close request reaches the window's watch then.
bool WaitStep(Uint32 ms) {
    SDL_Delay(ms);
    SDL_PumpEvents();
    return StoppedFromOutside();
}

bool IsBlankOrComment(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    return !(in >> command) || command[0] == '#';
}

// A "strict" or "expect" line, which at the script's head holds before the program starts.
bool IsWatchLine(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    return in >> command && (command == "strict" || command == "expect");
}
// What the script line being run could not do, empty while it could: the run fails on it once
// the line has run.
std::string g_complaint;

// A script line the runner cannot carry out: said on stderr, and the run's failure.
[[gnu::format(printf, 1, 2)]] void Complain(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The words it names come from the script, and show as its lines do.
    const std::string shown = testsupport::ShownScriptText(text, sizeof text);
    std::fprintf(stderr, "run_game_script: %s\n", shown.c_str());
    if (g_complaint.empty())
        g_complaint = shown;
}
Uint32 g_eventTime = 1000;
// The race's keyboard while a script holds keys ("hold", "release").
std::array<Uint8, SDL_NUM_SCANCODES> g_heldKeys{};
bool g_holding = false;

// N short PC-speaker songs in place of the game's music.
void GiveSongs(int count) {
    AssetManager* assets = GetState().GetAssetManager();
    AudioManager* audio = assets ? assets->GetAudio() : nullptr;
    if (!audio) {
        Complain("no sound system for songs");
        return;
    }
    std::vector<std::vector<VlNote>> songs;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        songs.push_back({{5, static_cast<std::uint16_t>(2000 + 100 * i)}, {5, 3000}});
        names.push_back("Song " + std::to_string(i + 1));
    }
    audio->SetPcSpeakerSongs(std::move(songs), std::move(names));
    audio->SetMusicSource(AudioManager::MusicSource::PcSpeaker, true);
}

// A spare at its table price.
void AddSpare(State& state, int category, int kind, int vendor, int wear) {
    switch (category) {
    case kPartEngine: {
        EnginePart engine(kind, wear, StockEnginePrice(kind), vendor, 290);
        state.AddSpareEngine(engine);
        break;
    }
    case kPartTransmission: {
        Part part = MakeTransmissionPart(kind);
        part.vendor = vendor;
        part.wear = wear;
        state.AddSpareTransmission(part);
        break;
    }
    case kPartCarburetor: {
        Part part = MakeCarburetorPart(kind);
        part.vendor = vendor;
        part.wear = wear;
        state.AddSpareCarburetor(part);
        break;
    }
    case kPartManifold: {
        Part part = MakeManifoldPart(kind, vendor);
        part.wear = wear;
        state.AddSpareManifold(part);
        break;
    }
    case kPartTires:
        state.AddSpareTires(Part(wear, TirePrice(kind), vendor, TirePictureId(kind), kind));
        break;
    default:
        state.GetUnderCarSpares(category).push_back(
            Part(wear, UnderCarPartPrice(category, kind, vendor), vendor, 290, kind));
        break;
    }
}

void MakeComplete(Car& car) {
    if (!car.IsEngineFitted())
        car.SetEngine(EnginePart(0, 0, 500, 4, 289));
    if (!car.IsManifoldFitted())
        car.SetManifold(MakeManifoldPart(0, 4));
    if (!car.IsGearboxFitted())
        car.SetGearbox(MakeTransmissionPart(0));
    for (int slot = 0; slot < car.GetCarburetorSlots(); ++slot)
        if (!car.HasCarburetorAt(slot))
            car.InstallCarburetor(slot, MakeCarburetorPart(0));
}

void Route(SDL_Event event, FrameLoopState& loop) {
    event.common.timestamp = g_eventTime;
    // Script points are the picture's; the frame loop maps the window's points into it, which
    // under the 4:3 correction are 240 rows high.
    const int height = GetLogicalHeight();
    auto toWindow = [height](Sint32& y) { y = static_cast<Sint32>((y * height + 199) / 200); };
    if (event.type == SDL_MOUSEMOTION)
        toWindow(event.motion.y);
    else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
        toWindow(event.button.y);
    RouteEvent(event, loop, GetState().GetCurrentScene(), nullptr);
}

class Script {
  public:
    Script(std::string name, std::vector<std::string> lines)
        : name_(std::move(name)), lines_(std::move(lines)) {
        checks_.Prepare(lines_);
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    testsupport::ScriptChecks& Checks() { return checks_; }

    // Runs the lines due in this frame.
    void Frame(FrameLoopState& loop) {
        if (!started_) {
            started_ = true;
            // SDL has started by the first frame (and drops its watches when it quits).
            SDL_AddEventWatch(WatchWindow, nullptr);
            // A quit taken in before the first frame came from outside (the window closed while
            // the game loaded): nothing of the script has run to ask for it.
            quitBeforeFirstFrame_ = loop.quitRequested;
        }
        g_now += 16;
        NoteMusic();
        NameShot(loop);
        HoldKeys();
        // A failing run leaves its screenshot and last lines, whatever else ends it.
        if (checks_.Failed()) {
            checks_.Frame(loop);
            return;
        }
        // The program ends after this frame: no line runs, whoever asked.
        if (loop.quitRequested)
            return;
        if (StopAsked())
            return;
        if (!checks_.Frame(loop))
            return;
        if (waitFrames_ > 0) {
            --waitFrames_;
            return;
        }
        if (waitingReady_) {
            if (!IsReady() && ++readyFrames_ < 625)
                return;
            waitingReady_ = false;
        }
        if (waitingRace_) {
            if (RaceRuns() && ++raceFrames_ < 5000)
                return;
            waitingRace_ = false;
        }
        while (next_ < lines_.size()) {
            if (StopAsked())
                return;
            std::istringstream in(lines_[next_++]);
            std::string command;
            if (!(in >> command) || command[0] == '#')
                continue;
            const bool goOn = Run(command, in, loop);
            // A line that could not do its job fails the run, strict or not, before a later line
            // plays on from where it left the game.
            if (!g_complaint.empty()) {
                checks_.Fail("script line not carried out: line " + std::to_string(next_) + " of " + name_ +
                                 " (" + testsupport::ShownScriptText(lines_[next_ - 1]) + "): " + g_complaint,
                             loop);
                g_complaint.clear();
                return;
            }
            if (!goOn)
                return;
        }
        // A line cut short by a signal or the window closed did not run to its end.
        if (StopAsked())
            return;
        // Every line has run: the run ends as "quit" ends it.
        Quit();
    }

    // Why the run ended before the script did, with the line it had reached; empty when the script
    // ended it: its last line run, its "quit", or the game quitting on its input (its Quit
    // clicked), which a run that has played its first frame does unless stopped from outside.
    // Every stop from outside the runner hears before it ends counts, whatever the script holds:
    // a caller that stops a run is never told it passed, even where the stop came as the program
    // was ending anyway.
    std::string Interruption(int status) const {
        if (!StoppedFromOutside() && !quitBeforeFirstFrame_ && !cutShort_ &&
            (quitAsked_ || (Ended() && !stopPushed_)))
            return {};
        std::string why;
        if (quitBeforeFirstFrame_)
            why = "the program was asked to quit from outside before its first frame";
        else if (g_stopSignal != 0)
            why = std::string("stopped by ") + SignalName(g_stopSignal);
        else if (g_windowClosed)
            why = "the window was closed";
        else if (!started_)
            why = "the program ended before the game (status " + std::to_string(status) + ")";
        else
            return {};
        return why + " " + Reached();
    }

    // "at line N of SCRIPT (TEXT, not finished)": the line waited on (or cut short by a signal or
    // the window closed), else the next to run.
    std::string Reached() const {
        const bool inLine = Waiting() || cutShort_;
        // The head's "strict" and "expect" lines took effect before the program started, whether or
        // not a frame has run them again since.
        const std::size_t line = std::max(inLine ? next_ - 1 : NextLine(next_), HeadEnd());
        if (line >= lines_.size())
            return started_ ? "after the last line of " + name_ : "before any line of " + name_ + " ran";
        return "at line " + std::to_string(line + 1) + " of " + name_ + " (" +
               testsupport::ShownScriptText(lines_[line]) + ", " + (inLine ? "not finished" : "not started") +
               ")";
    }

  private:
    // The script waits on the line before `next_`.
    bool Waiting() const {
        return waitFrames_ > 0 || waitingReady_ || waitingRace_ || checks_.Waiting();
    }

    // No line left but blank lines and comments.
    bool Ended() const { return started_ && NextLine(next_) >= lines_.size() && !Waiting() && !cutShort_; }

    // The first line after the head's "strict" and "expect" lines.
    std::size_t HeadEnd() const {
        std::size_t line = NextLine(0);
        while (line < lines_.size() && IsWatchLine(lines_[line]))
            line = NextLine(line + 1);
        return line;
    }

    // The first line from `line` on that is not blank or a comment.
    std::size_t NextLine(std::size_t line) const {
        while (line < lines_.size() && IsBlankOrComment(lines_[line]))
            ++line;
        return line;
    }

    // The program asked to quit once, as a "quit" line asks it.
    void Quit() {
        if (quitAsked_)
            return;
        quitAsked_ = true;
        PushQuit();
    }

    static void PushQuit() {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }

    // A signal or the window closed stops the run where it is: no line runs after it, and the
    // program quits as SDL would have made it.
    bool StopAsked() {
        if (!StoppedFromOutside())
            return false;
        if (!stopPushed_) {
            stopPushed_ = true;
            PushQuit();
        }
        return true;
    }

    static bool IsReady() {
        Scene* scene = GetState().GetCurrentScene();
        if (!scene)
            return true;
        if (auto* cars = dynamic_cast<CarScene*>(scene))
            return cars->IsReady();
        return scene->GetFadeState() == Scene::FADE_SHOWN;
    }

    // The point of zone `id` nearest its middle that a click reaches: no zone listed before it
    // covers the point.
    static bool FindZonePoint(Scene* scene, const std::string& id, SDL_Point& at) {
        return scene && FindPointIn(scene->GetZones(), scene->FindZone(id), at);
    }

    static bool FindPointIn(const std::vector<Zone>& zones, const Zone* target, SDL_Point& at) {
        if (!target)
            return false;
        const SDL_Rect r = target->GetRect();
        long best = -1;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                const Zone* hit = nullptr;
                for (const Zone& zone : zones)
                    if (zone.Contains(x, y)) {
                        hit = &zone;
                        break;
                    }
                if (hit != target)
                    continue;
                const long dx = 2 * x - (2 * r.x + r.w);
                const long dy = 2 * y - (2 * r.y + r.h);
                if (best < 0 || dx * dx + dy * dy < best) {
                    best = dx * dx + dy * dy;
                    at = {x, y};
                }
            }
        return best >= 0;
    }

    static bool RaceRuns() {
        State& state = GetState();
        Driving* driving = state.GetDriving();
        return driving && state.GetCurrentScene() == driving && driving->GetRacing() && !driving->IsRaceOver();
    }

    // Once a script holds keys, the race reads the held ones instead of the keyboard.
    static void HoldKeys() {
        Driving* driving = g_holding ? GetState().GetDriving() : nullptr;
        if (Racing* racing = driving ? driving->GetRacing() : nullptr)
            racing->SetKeyboardStateForTesting(g_heldKeys.data());
    }

    // The song the music source plays, noted when it is another than at the last look. The
    // game moves to another song in the frame's update, after this hook, so each one it plays
    // is seen.
    void NoteMusic() {
        const AudioManager* audio = GetCurrentAudio();
        if (!audio)
            return;
        const int source = static_cast<int>(audio->GetMusicSource());
        if (source != musicSource_) {
            musicSource_ = source;
            musicPlayed_.clear();
        }
        const int index = audio->GetSongIndex();
        if (musicPlayed_.empty() || musicPlayed_.back() != index)
            musicPlayed_.push_back(index);
    }

    void PrintMusicPlayed() {
        NoteMusic();
        std::string played;
        for (int index : musicPlayed_)
            testsupport::AppendItem(played, ",", std::to_string(index));
        std::printf("state.music_played=%s\n", played.c_str());
        std::fflush(stdout);
    }

    // Real time passes until the recording's file of `source` holds `bytes`: the devices play on
    // their own threads at the machine's pace, which a loaded machine slows down.
    void WaitForRecording(const std::string& source, long long bytes, int seconds) {
        const std::filesystem::path path = recordBase_ + "." + source + ".pcm";
        const Uint64 start = SDL_GetTicks64();
        for (;;) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(path, ec);
            const long long held = ec ? 0 : static_cast<long long>(size);
            if (held >= bytes)
                return;
            if (SDL_GetTicks64() - start >= static_cast<Uint64>(seconds) * 1000) {
                Complain("the recording of %s holds %lld of %lld bytes after %d s", source.c_str(), held,
                         bytes, seconds);
                return;
            }
            if (WaitStep(10)) {
                cutShort_ = true;
                return;
            }
        }
    }

    // The screenshot the last pass took for a "shot" line gets the name the line gave; the
    // working folder's other files (a player's own screenshots among them) stay as they are. A
    // shot not saved, or not under its name, fails the run; a file the program wrote that cannot
    // take the name becomes the failure's screenshot.
    void NameShot(FrameLoopState& loop) {
        if (shotName_.empty())
            return;
        const std::string name = shotName_ + ".png";
        const std::string line = "shot " + testsupport::ShownScriptText(shotName_);
        shotName_.clear();
        const Screenshot shot = loop.screenshot;
        if (shot.file.empty()) {
            checks_.Fail(line + ": the screenshot was not saved: " +
                             (shot.failure.empty() ? std::string("none was taken") : shot.failure),
                         loop);
            return;
        }
        // The name the program gave the frame's file is the name asked for: it is saved under it.
        if (IsSameFile(shot.file, name)) {
            loop.screenshot = {};
            return;
        }
        if (const int error = testsupport::RenameNoReplace(shot.file, name); error != 0) {
            checks_.Fail(line + ": " + shot.file + " cannot be renamed " +
                             testsupport::ShownScriptText(name) + " (" + std::strerror(error) + ")",
                         loop);
            return;
        }
        loop.screenshot = {};
    }

    // `name` is the program's file `file` itself, by another spelling of its path: not a link to
    // it, which is another file of that name.
    static bool IsSameFile(const std::string& file, const std::string& name) {
        namespace fs = std::filesystem;
        std::error_code ec;
        return fs::is_regular_file(fs::symlink_status(name, ec)) && fs::equivalent(file, name, ec) && !ec;
    }

    // A move to (x, y) and a left click there.
    static void Click(int x, int y, FrameLoopState& loop) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        g_eventTime += 250;
        Route(e, loop);
        for (Uint32 type : {Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
            SDL_Event c{};
            c.type = type;
            c.button.button = SDL_BUTTON_LEFT;
            c.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            c.button.clicks = 1;
            c.button.x = x;
            c.button.y = y;
            Route(c, loop);
        }
    }

    // A row number, or "car": the current car's row in the garage's car list (-1 without one).
    static bool ReadRow(std::istringstream& in, int& row) {
        std::string word;
        if (!(in >> word))
            return false;
        if (word != "car") {
            row = std::atoi(word.c_str());
            return true;
        }
        row = -1;
        if (auto* garage = dynamic_cast<Garage*>(GetState().GetCurrentScene())) {
            const auto& entries = garage->GetCarListEntries();
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i] == GetState().GetCurrentCarShared())
                    row = static_cast<int>(i);
        }
        return true;
    }

    static Dialog* ModalDialog() { return testsupport::OpenDialog(GetState().GetCurrentScene()); }

    static bool ClickButton(Dialog* dialog, const std::string& text, FrameLoopState& loop) {
        if (!dialog)
            return false;
        for (const auto& button : dialog->GetButtons())
            if (button->IsVisible() && button->GetConfig().text == text) {
                const SDL_Rect r = button->GetRect();
                Click(r.x + r.w / 2, r.y + r.h / 2, loop);
                return true;
            }
        return false;
    }

    static void BuyPartAd(int ad, FrameLoopState& loop) {
        auto* paper = dynamic_cast<Newspaper*>(GetState().GetCurrentScene());
        const auto* positions = paper ? &paper->GetAdPositions() : nullptr;
        for (std::size_t i = 0; positions && i < positions->size(); ++i) {
            const Newspaper::AdPosition& position = (*positions)[i];
            if (position.is_car || position.ad_index != ad)
                continue;
            paper->OnAdClicked(static_cast<int>(i));
            Dialog* dialog = paper->GetPartPurchaseDialog();
            if (dialog && dialog->IsOpen())
                for (const auto& button : dialog->GetButtons())
                    if (button->IsDefault()) {
                        const SDL_Rect r = button->GetRect();
                        Click(r.x + r.w / 2, r.y + r.h / 2, loop);
                        return;
                    }
        }
        Complain("no part ad %d to buy", ad);
    }

    // False when the script waits.
    bool Run(const std::string& command, std::istringstream& in, FrameLoopState& loop) {
        State& state = GetState();
        int a = 0;
        int b = 0;
        if (command == "money" && in >> a) {
            state.SetBankroll(a);
            testsupport::ScriptChecks::PrintSet("bankroll", a);
        } else if (command == "car" && in >> a) {
            if (std::shared_ptr<Car> car = state.MakeCarForSpec(a)) {
                state.AddOwnedCar(car);
                state.SetCurrentCar(car);
            } else {
                Complain("no car for spec %d", a);
            }
        } else if (command == "complete") {
            if (Car* car = state.GetCurrentCar())
                MakeComplete(*car);
            else
                Complain("no car");
        } else if (command == "fuel" && in >> a) {
            if (Car* car = state.GetCurrentCar())
                car->SetFuelTenths(a);
            else
                Complain("no car");
        } else if (command == "value" && in >> a) {
            if (Car* car = state.GetCurrentCar())
                car->SetValue(a);
            else
                Complain("no car");
        } else if (command == "spare") {
            int category = 0, kind = 0, vendor = 0, wear = 0;
            in >> category >> kind >> vendor >> wear;
            AddSpare(state, category, kind, vendor, wear);
        } else if (command == "buyad" && in >> a) {
            BuyPartAd(a, loop);
        } else if (command == "buypart" && in >> a) {
            const Car* car = state.GetCurrentCar();
            const std::vector<PartCatalogueRow>& rows = PartCatalogueRows();
            std::vector<int> kinds;
            for (int kind = 0; in >> kind;)
                kinds.push_back(kind);
            int ad = -1;
            for (std::size_t i = 0; car && ad < 0 && i < rows.size(); ++i)
                for (int kind : kinds)
                    if (ad < 0 && PartRowMatches(rows[i], a, car->GetModelRef().maker, kind))
                        ad = static_cast<int>(i);
            if (ad >= 0)
                BuyPartAd(ad, loop);
            else
                Complain("no part ad of category %d for the car", a);
        } else if (command == "clickrow" && ReadRow(in, a)) {
            auto* list = dynamic_cast<ListDialog*>(ModalDialog());
            SDL_Rect r{};
            if (list && a >= 0) {
                list->SetSelection(a);
                r = list->GetRowRect(a);
            }
            // No list, or none with that row (the selection scrolls to a row it has).
            if (r.w > 0)
                Click(r.x + r.w / 2, r.y + r.h / 2, loop);
            else
                Complain("no list row %d to click", a);
        } else if (command == "clickbutton") {
            std::string text;
            std::getline(in >> std::ws, text);
            if (!ClickButton(ModalDialog(), text, loop))
                Complain("no button %s", text.c_str());
        } else if (command == "scene" && in >> a) {
            state.SetSceneDirect(a);
        } else if (command == "wait" && in >> a) {
            waitFrames_ = a;
            return false;
        } else if (command == "raceover") {
            waitingRace_ = true;
            raceFrames_ = 0;
            return false;
        } else if (command == "ready") {
            waitingReady_ = true;
            readyFrames_ = 0;
            return false;
        } else if ((command == "move" || command == "click") && in >> a >> b) {
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.x = a;
            e.motion.y = b;
            g_eventTime += 250;
            Route(e, loop);
            if (command == "click") {
                for (Uint32 type : {Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
                    SDL_Event c{};
                    c.type = type;
                    c.button.button = SDL_BUTTON_LEFT;
                    c.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                    c.button.clicks = 1;
                    c.button.x = a;
                    c.button.y = b;
                    Route(c, loop);
                }
            }
        } else if (command == "clickzone") {
            std::string id;
            in >> id;
            SDL_Point at{0, 0};
            Dialog* dialog = ModalDialog();
            if (dialog && dialog->FindZone(id) &&
                FindPointIn(dialog->GetConfig().zones, dialog->FindZone(id), at))
                Click(at.x, at.y, loop);
            else if (FindZonePoint(state.GetCurrentScene(), id, at))
                Click(at.x, at.y, loop);
            else
                Complain("no zone %s in scene %d", id.c_str(), state.GetSceneId());
        } else if (command == "hoverzone") {
            std::string id;
            in >> id;
            SDL_Point at{0, 0};
            if (FindZonePoint(state.GetCurrentScene(), id, at)) {
                SDL_Event e{};
                e.type = SDL_MOUSEMOTION;
                e.motion.x = at.x;
                e.motion.y = at.y;
                Route(e, loop);
            } else {
                Complain("no zone %s in scene %d", id.c_str(), state.GetSceneId());
            }
        } else if (command == "race" && in >> a >> b) {
            state.SetPendingRace(a, b, false);
        } else if (command == "endrace" && in >> a) {
            // A race running on the screen: a cruise, a race that is over or one left from an
            // earlier race is none.
            Driving* driving = state.GetDriving();
            if (driving && state.GetCurrentScene() == driving && driving->GetRacing() &&
                !driving->IsCruising() && !driving->IsRaceOver()) {
                vlrace::CarState& player = driving->GetRacing()->GetMutableSim().MutablePlayer();
                player.endFlags = static_cast<decltype(player.endFlags)>(a);
                player.speed = 0;
            } else {
                Complain("no race");
            }
        } else if (command == "key") {
            // A name SDL does not know was refused when the script was read (IsKeyName).
            std::string name;
            in >> name;
            const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
            for (Uint32 type : {Uint32{SDL_KEYDOWN}, Uint32{SDL_KEYUP}}) {
                SDL_Event e{};
                e.type = type;
                e.key.keysym.sym = key;
                e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
                e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
                Route(e, loop);
            }
        } else if (command == "type") {
            std::string text;
            std::getline(in >> std::ws, text);
            for (char c : text) {
                SDL_Event e{};
                e.type = SDL_TEXTINPUT;
                e.text.text[0] = c;
                Route(e, loop);
            }
        } else if (command == "shot") {
            in >> shotName_;
            ResetScreenshotStateForTesting();
            loop.screenshotRequested = true;
            return false; // the frame is drawn as it stands now
        } else if (command == "dinerwindow") {
            if (auto* diner = dynamic_cast<Diner*>(state.GetCurrentScene()))
                diner->StartWindowAnimation();
            else
                Complain("no diner");
        } else if (command == "ticks" && in >> a) {
            state.SetElapsedTicks(a);
        } else if (command == "hold" || command == "release") {
            // A name SDL does not know was refused when the script was read (IsKeyboardKeyName).
            std::string name;
            in >> name;
            g_heldKeys[SDL_GetScancodeFromName(name.c_str())] = command == "hold" ? 1 : 0;
            g_holding = true;
            HoldKeys();
        } else if (command == "jailed" && in >> a) {
            state.SetJailed(a != 0);
        } else if (command == "songs" && in >> a) {
            GiveSongs(a);
        } else if (command == "print") {
            testsupport::PrintState();
            PrintMusicPlayed();
        } else if (command == "sleep" && in >> a) {
            // In steps, so that a stop from outside ends the run within one.
            for (int left = std::max(a, 0); left > 0 && !cutShort_; left -= 10)
                cutShort_ = WaitStep(static_cast<Uint32>(std::min(left, 10)));
        } else if (command == "recorded") {
            std::string source;
            long long bytes = 0;
            in >> source >> bytes;
            int seconds = 60;
            if (int given = 0; in >> given)
                seconds = given;
            WaitForRecording(source, bytes, seconds);
        } else if (command == "record") {
            std::string name = "recording";
            in >> name;
            const char* home = std::getenv("HOME");
            recordBase_ = std::string(home ? home : ".") + "/" + name;
            pcmdump::Start(recordBase_);
        } else if (command == "stoprecord") {
            if (!pcmdump::IsRecording())
                Complain("no recording");
            for (const pcmdump::Stream& stream : pcmdump::Stop()) {
                // "<base>.<source>.pcm": the source is what lies between the last two dots.
                const std::string& path = stream.path;
                const auto end = path.rfind('.');
                const auto start = end == std::string::npos ? end : path.rfind('.', end - 1);
                const std::string source =
                    start == std::string::npos ? path : path.substr(start + 1, end - start - 1);
                std::printf("record.%s=%lld\n", source.c_str(), static_cast<long long>(stream.bytesWritten));
                if (stream.failed)
                    Complain("the recording %s could not be written whole", path.c_str());
            }
            std::fflush(stdout);
        } else if (command == "quit") {
            Quit();
        } else if (checks_.Run(command, in, loop)) {
            return !checks_.Failed() && !checks_.Waiting();
        } else {
            // The script was read against the command table: only a command put in the table and
            // not here comes this far.
            Complain("line %zu: a command the runner does not carry out", next_);
        }
        return true;
    }

    std::string name_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    bool started_ = false;
    bool quitBeforeFirstFrame_ = false;
    bool quitAsked_ = false;
    bool stopPushed_ = false;
    // A "sleep" or "recorded" line a signal or the window closed ended early.
    bool cutShort_ = false;
    int waitFrames_ = 0;
    bool waitingReady_ = false;
    int readyFrames_ = 0;
    bool waitingRace_ = false;
    int raceFrames_ = 0;
    std::string shotName_;
    std::string recordBase_;
    int musicSource_ = -1;
    std::vector<int> musicPlayed_;
    testsupport::ScriptChecks checks_;
};

constexpr const char* kUsage =
    "usage: run_game_script [--settings DIR] FOLDER SCRIPT [program options...]\n"
    "Plays the lines of the file SCRIPT through the program on the game folder FOLDER and prints\n"
    "what they ask for; the options after SCRIPT go to the program. The script's lines are listed\n"
    "at the head of tests/support/tools/run_game_script.cpp.\n"
    "The program plays FOLDER and nothing else, with settings of its own for the run (a new\n"
    "temporary folder, removed after it): your settings are neither read nor written.\n"
    "  --settings DIR  the settings folder of the run (made when missing, kept after it): its\n"
    "                  config.txt, saved games and hall of fame; its \"game_path\" becomes FOLDER\n"
    "A FOLDER that holds no game, or more than one game or version while the options name none\n"
    "(--vl1, --vl2), is refused: the program would look elsewhere or wait for a player's pick. So\n"
    "are the program options that end it before the game (-config, --selftest-save, --help,\n"
    "--version) and a settings folder the runner cannot write in. Every line of SCRIPT is read\n"
    "before the program starts: a line the runner cannot read (an unknown command, an argument\n"
    "missing or of the wrong kind, a number that is not a whole number the command can use, a key\n"
    "name the keyboard lacks), or a SCRIPT that is not a text file, is refused, with a line naming\n"
    "the file, the line's number and its text.\n"
    "The run ends once the script's last line has run, as \"quit\" ends it. Status: 0 when the\n"
    "script ended the run (the program's own status if it failed), 1 when a check failed or a\n"
    "line could not be carried out where it ran (no button, zone, list row, part ad or car of that\n"
    "name or number, no current car, race, recording, diner or sound system, a recording that did\n"
    "not grow in time or was not written whole, a shot not saved under its name), strict or not,\n"
    "with a line naming it, 2 when refused, 3 when the run ended before its script did for a\n"
    "reason the script did not ask for (the program ending before the game) or was stopped from\n"
    "outside (SIGTERM or SIGINT, the window closed), even as it was ending, whatever the script\n"
    "holds, with a line naming the script line it had reached. A signal that comes once the\n"
    "runner has its result ends it as the signal does by default.\n"
    "A failed run saves its frame in the working folder as failure.png, or as failure_N.png (the\n"
    "first free N from 1) where a file has that name, and names it on its \"failure.shot=\" line:\n"
    "no file is replaced.\n";

// A name "key" can press: an SDL key name, or the one character the key types. SDL reads both
// from its own tables, the same before the program starts as in play.
bool IsKeyName(std::string_view word) {
    return SDL_GetKeyFromName(std::string(word).c_str()) != SDLK_UNKNOWN;
}

// A name of a key of the keyboard "hold" and "release" hold down for the race.
bool IsKeyboardKeyName(std::string_view word) {
    return SDL_GetScancodeFromName(std::string(word).c_str()) != SDL_SCANCODE_UNKNOWN;
}

// The runner's own lines as a script must write them (the head of this file tells what each does)
// and the checks' lines, with the numbers each can use: points of the 320x200 picture, real-time
// waits of at most an hour, up to 100 songs, and game figures of nine digits, so that what the
// game adds to them stays within its 32-bit fields.
std::vector<testsupport::ScriptCommand> ScriptCommands() {
    using Arg = testsupport::ScriptArgument;
    constexpr long long kFigure = 999'999'999;
    constexpr long long kMaxSleepMs = 3'600'000;
    constexpr long long kMaxSongs = 100;
    const Arg figure{"N", Arg::kNumber, 0, kFigure};
    const Arg category{"C", Arg::kNumber, kPartEngine, kPartDifferential};
    const std::vector<Arg> point = {{"X", Arg::kNumber, 0, 319}, {"Y", Arg::kNumber, 0, 199}};
    const Arg heldKey{"KEY", Arg::kWord, 0, 0, false, false, {}, "a key's name", IsKeyboardKeyName};
    std::vector<testsupport::ScriptCommand> commands = {
        {"money", {{"N", Arg::kNumber, -kFigure, kFigure}}},
        {"car", {figure}},
        {"complete"},
        {"fuel", {figure}},
        {"scene", {{"N", Arg::kNumber, 0, SCENE_SFX_DEBUG}}},
        {"wait", {{"N", Arg::kNumber, 0, std::numeric_limits<int>::max()}}},
        {"ready"},
        {"move", point},
        {"click", point},
        {"key", {{"NAME", Arg::kWord, 0, 0, false, false, {}, "a key's name", IsKeyName}}},
        {"type", {{"TEXT", Arg::kText}}},
        {"clickzone", {{"ID", Arg::kWord}}},
        {"hoverzone", {{"ID", Arg::kWord}}},
        {"race", {{"TYPE", Arg::kNumber, RACE_DRAG, RACE_GRUDGE}, {"BET", Arg::kNumber, 0, kFigure}}},
        {"endrace",
         {{"FLAGS", Arg::kNumber, 0, std::numeric_limits<decltype(vlrace::CarState::endFlags)>::max()}}},
        {"value", {figure}},
        {"spare",
         {category,
          {"K", Arg::kNumber, 0, kFigure},
          {"V", Arg::kNumber, 0, kFigure},
          {"W", Arg::kNumber, 0, kFigure}}},
        {"buyad", {figure}},
        {"buypart", {category, {"K", Arg::kNumber, 0, kFigure, false, true}}},
        {"clickrow", {{"N", Arg::kNumber, 0, kFigure, false, false, {"car"}, "\"car\""}}},
        {"clickbutton", {{"TEXT", Arg::kText}}},
        {"songs", {{"N", Arg::kNumber, 1, kMaxSongs}}},
        {"print"},
        {"sleep", {{"MS", Arg::kNumber, 0, kMaxSleepMs}}},
        {"record", {{"NAME", Arg::kWord, 0, 0, true}}},
        {"recorded",
         {{"SOURCE", Arg::kWord},
          {"N", Arg::kNumber, 0, std::numeric_limits<long long>::max()},
          {"S", Arg::kNumber, 1, 3600, true}}},
        {"stoprecord"},
        {"shot", {{"NAME", Arg::kWord}}},
        {"jailed", {{"N", Arg::kNumber, 0, 1}}},
        {"ticks", {figure}},
        {"raceover"},
        {"dinerwindow"},
        {"hold", {heldKey}},
        {"release", {heldKey}},
        {"quit"},
    };
    const auto checks = testsupport::ScriptChecks::Commands();
    commands.insert(commands.end(), checks.begin(), checks.end());
    return commands;
}

// The lines of the script `name`; empty with `why` set when it is not a text file the runner can
// carry out line by line: a folder, a file with a NUL byte, a line it cannot read (an unknown
// command, an argument missing or not of its kind, a number the command cannot use, a UTF-8
// byte-order mark before the first line's command). The first such line is named.
std::vector<std::string> ReadScript(const std::string& name, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(name, ec);
    if (fs::is_directory(status)) {
        why = "cannot read " + name + ": it is a folder";
        return {};
    }
    // A pipe or a device (/dev/zero) is not read at all: it may never end, or never open.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        why = "cannot read " + name + ": not a regular file";
        return {};
    }
    constexpr std::uintmax_t kLargest = 16u << 20;
    if (fs::exists(status) && fs::file_size(name, ec) > kLargest && !ec) {
        why = "cannot read " + name + ": larger than 16 MB, no script";
        return {};
    }
    std::ifstream file(name, std::ios::binary);
    std::string text;
    if (file)
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file) {
        why = "cannot read " + name;
        return {};
    }
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A line ended by "\r\n", as some editors write them, reads as one ended by "\n": the
        // texts "type", "expect" and the like take to the line's end would keep the '\r'.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    const std::vector<testsupport::ScriptCommand> commands = ScriptCommands();
    const std::string bom = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string number = std::to_string(i + 1);
        if (line.find('\0') != std::string::npos) {
            why = "cannot read " + name + ": a NUL byte on line " + number + ": not a text file";
            return {};
        }
        std::string problem;
        std::string shown = line;
        if (i == 0 && line.rfind(bom, 0) == 0) {
            problem = "a UTF-8 byte-order mark before it";
            shown.erase(0, bom.size());
        } else {
            problem = testsupport::WhyUnreadable(line, commands);
        }
        if (!problem.empty()) {
            // Without the line end's blanks, which say nothing.
            shown.erase(shown.find_last_not_of(" \t\r\n\v\f") + 1);
            why = "cannot read line " + number + " of " + name + ": " + testsupport::ShownScriptText(shown) +
                  " (" + problem + ")";
            return {};
        }
    }
    return lines;
}

int Refuse(const std::string& why) {
    std::fprintf(stderr, "run_game_script: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// The program's settings folder for one run: the one given, or a new temporary folder that goes
// with the run. Either must take what the run writes, whatever its config.txt already holds: a
// run whose saves are lost would still pass. What the program writes there (its settings, saved
// games, the hall of fame) replaces each file through a new one beside it, so a new file made
// there shows it can.
class SettingsFolder {
  public:
    explicit SettingsFolder(const std::string& kept) {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (!kept.empty()) {
            path_ = fs::absolute(kept, ec);
            if (fs::exists(path_, ec) && !fs::is_directory(path_, ec)) {
                why_ = path_.string() + " is not a folder";
            } else if (fs::create_directories(path_, ec); ec) {
                why_ = "cannot make " + path_.string() + " (" + ec.message() + ")";
            } else {
                why_ = testsupport::WhyNotWritable(path_);
                const fs::path saves = path_ / "saves";
                if (why_.empty() && fs::exists(saves, ec))
                    why_ = fs::is_directory(saves, ec) ? testsupport::WhyNotWritable(saves) : saves.string() + " is not a folder";
            }
            if (!why_.empty())
                path_.clear();
            return;
        }
        const fs::path temp = fs::temp_directory_path(ec);
        if (ec) {
            why_ = "no folder for temporary files (" + ec.message() + ")";
            return;
        }
        std::string pattern = (temp / "run_game_script-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            why_ = "cannot make a folder in " + temp.string() + " (" + std::strerror(errno) + ")";
            return;
        }
        path_ = pattern;
        temporary_ = true;
    }
    ~SettingsFolder() {
        std::error_code ec;
        if (temporary_)
            std::filesystem::remove_all(path_, ec);
    }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;

    // Empty when there is none: `why` says why.
    const std::filesystem::path& path() const { return path_; }
    const std::string& why() const { return why_; }

  private:
    std::filesystem::path path_;
    std::string why_;
    bool temporary_ = false;
};

// Why the program would not simply play `folder` with the program options `args`: an option ends
// it before the game, the folder holds no game (the program would search other folders) or the
// game picker would wait for a pick. Empty when it plays.
std::string WhyNotPlayed(const std::filesystem::path& folder, const std::vector<std::string>& args) {
    GameAvailability have;
    for (GameId game : {kGame1, kGame2}) {
        have.amiga[game] = HasAmigaGame(folder, game);
        have.dos[game] = HasDosGame(folder, game);
    }
    const std::vector<GameChoice> choices = ListGameChoices(have);
    const ParsedCommandLine parsed = ParseCommandLine(args);
    // Options that end the program before the game: no script line would run.
    if (parsed.action == CommandLineAction::PrintHelp)
        return "the program option --help (or -h) prints the program's usage and ends it before the game";
    if (parsed.action == CommandLineAction::PrintVersion)
        return "the program option --version prints the version and ends the program before the game";
    if (parsed.options.showSetup)
        return "the program option -config opens the setup screen, and the program ends there before the "
               "game; FOLDER is the folder played";
    if (parsed.options.selfTest)
        return "the program option --selftest-save checks saving and loading and ends the program before "
               "the game";
    if (!have.amiga[kGame1] && !have.amiga[kGame2])
        return folder.string() + " holds no game (both Amiga disk images of a game)";
    if (ShouldRunPicker(parsed.options, choices))
        return folder.string() + " holds " + std::to_string(choices.size()) +
               " games or versions and the program would ask which one to play: give --vl1 or "
               "--vl2 (and --dos for the DOS version) after SCRIPT";
    return {};
}

} // namespace

int main(int argc, char** argv) {
    // From the start: a run stopped before the program starts ends as one stopped in it.
    CatchStopSignals();
    // The runner's options and FOLDER and SCRIPT come first; what follows SCRIPT belongs to the
    // program.
    std::string keptSettings;
    std::vector<std::string> positional;
    int next = 1;
    for (; next < argc && positional.size() < 2; ++next) {
        const std::string arg = argv[next];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--settings") {
            if (next + 1 == argc)
                return Refuse("--settings takes a folder");
            keptSettings = argv[++next];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Refuse("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<std::string> programArgs(argv + next, argv + argc);
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(positional[0], ec);
    // Every line is read before anything else happens: a script the runner cannot carry out as
    // written would play something else, and could pass.
    std::string unreadable;
    std::vector<std::string> lines = ReadScript(positional[1], unreadable);
    if (!unreadable.empty()) {
        std::fprintf(stderr, "run_game_script: %s\n", unreadable.c_str());
        return 2;
    }
    if (const std::string why = WhyNotPlayed(folder, programArgs); !why.empty()) {
        std::fprintf(stderr, "run_game_script: %s\n", why.c_str());
        return 2;
    }
    // The settings folder is the program's, and the remembered game folder in it is the first
    // the program tries: FOLDER is played whatever the player's settings remember, and the
    // player's settings never learn of it.
    const SettingsFolder settings(keptSettings);
    if (settings.path().empty()) {
        std::fprintf(stderr, "run_game_script: no settings folder for the run: %s\n", settings.why().c_str());
        return 2;
    }
    SetConfigDirectoryOverride(settings.path());
    ConfigMap config = LoadConfig();
    config["game_path"] = folder.string();
    // A settings file that cannot be written would leave the search to the current folder and
    // VORLANCE_DATA, and another game would play under FOLDER's name.
    if (!SaveConfig(config) || GetSavedGamePath() != folder) {
        std::fprintf(stderr, "run_game_script: cannot store %s as the game folder in %s\n", folder.c_str(),
                     settings.path().c_str());
        return 2;
    }

    // Presets: what must be in place before the program starts.
    static testsupport::FakeSoundWorld sound;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string command;
        if (in >> command && command == "songs")
            AudioManager::SetPlayerFactoryForTesting(
                [] { return testsupport::MakeFakePlayerFactory(sound); });
    }
    Script script(positional[1], std::move(lines));
    SetTickSourceForTesting([] { return g_now; });
    // A recording keeps step with the picture by filling the time a device fell behind with
    // silence; the runner's recordings hold only what the devices played (a clock that stands
    // still never asks for a fill).
    pcmdump::SetClock([] { return std::uint64_t{0}; });
    SeedRandomEngine(1);
    // Grudge nights seed their generator from the clock: the play clock, so a night is the same
    // night every run.
    GrudgeNight::SetSeedTicksForTesting([] { return static_cast<std::uint32_t>(g_now); });
    SetFrameHookForTesting([&script](FrameLoopState& loop) { script.Frame(loop); });
    // The offscreen window never gets the input focus; the clock runs as for a player at it.
    SetWindowFocusForTesting(true);

    std::vector<char*> args{argv[0]};
    for (std::string& arg : programArgs)
        args.push_back(arg.data());
    // A signal before this point: the program is not started.
    const bool started = g_stopSignal == 0;
    const int status = started ? RunProgram(static_cast<int>(args.size()), args.data()) : 0;
    SetFrameHookForTesting({});
    // A recording the script did not stop (or could not, stopped first) keeps what it holds.
    if (pcmdump::IsRecording())
        pcmdump::Stop();
    if (started) {
        std::printf("exit=%d\n", status);
        testsupport::PrintState();
        script.Checks().Finish();
        script.Checks().PrintSummary();
    }
    std::string why = script.Interruption(status);
    // The verdict is taken: a stop from here on ends the process as it does by default (the
    // temporary settings folder and the program's last objects are let go after this), never
    // with a status that calls the run a pass. One heard just before counts as any other.
    StopCatchingSignals();
    if (why.empty())
        why = script.Interruption(status);
    if (!why.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "run_game_script: the run did not end with its script: %s\n", why.c_str());
    }
    if (script.Checks().Failed())
        return 1;
    return why.empty() ? status : 3;
}
