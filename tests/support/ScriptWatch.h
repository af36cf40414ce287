#pragma once
// What the script runner watches besides the script's own lines: the log's warnings and
// errors against those the script names as expected, the scenes a run passes through, the
// last log lines for a failure's report, and what the run cost.
#include <SDL.h>

#include <array>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// The scene's name a script may use in place of its number ("garage", "diner", ...); -1 for a
// word that names none. Numbers stand for themselves.
int SceneFromName(const std::string& word);
std::string SceneName(int scene);

// Peak resident memory of this process so far, in kilobytes.
long PeakResidentKb();

class ScriptWatch {
  public:
    // Takes over SDL's log output; every line still goes on to the output that was there, as
    // long as its priority passes the priority set for its category. From here on warnings and
    // errors of every category reach the watch, also those SDL would drop by default.
    void Install();
    ScriptWatch() = default;
    ~ScriptWatch();
    ScriptWatch(const ScriptWatch&) = delete;
    ScriptWatch& operator=(const ScriptWatch&) = delete;
    // Lets lines of every category from `priority` up through to the watch (the program sets
    // its own level at start); the output still gets only those it would have.
    void Listen(SDL_LogPriority priority);

    // A warning or error line holding `part` belongs to the run.
    void Expect(const std::string& part);
    // From now on an unexpected warning or error line fails the run.
    void SetStrict(bool strict);

    // The first unexpected warning or error line since the last call, if any.
    bool TakeUnexpected(std::string& line);

    // Notes the scene shown this frame; returns true when it is a new one.
    bool NoteScene(int scene);
    const std::vector<int>& ScenesPassed() const { return scenes_; }

    // The last 20 log lines of any priority.
    std::deque<std::string> LastLines();

  private:
    static void Output(void* self, int category, SDL_LogPriority priority, const char* message);
    void OnLine(int category, SDL_LogPriority priority, const char* message);

    std::mutex mutex_; // lines come from the audio thread too
    // Per category: the priority from which lines go on to the output, and the one the watch
    // set to hear more (a category the program sets again is shown by the program's priority).
    std::array<SDL_LogPriority, SDL_LOG_CATEGORY_CUSTOM + 1> shown_{};
    std::array<SDL_LogPriority, SDL_LOG_CATEGORY_CUSTOM + 1> heard_{};
    SDL_LogOutputFunction previous_ = nullptr;
    void* previousData_ = nullptr;
    std::vector<std::string> expected_;
    bool strict_ = false;
    std::deque<std::string> unexpected_;
    std::deque<std::string> last_;
    std::vector<int> scenes_;
    int lastScene_ = -2;
};

} // namespace testsupport
