/*
 * Turns scene words into numbers and back, reads the process's peak memory, and sits between SDL's
 * log and the output that was there before. After Install, a log line goes through Output to
 * OnLine, which stores it, holds it against the expected parts and passes it on if its category's
 * own priority lets it through. The stored lines, expectations and priorities are kept under
 * mutex_; the scene notes take no lock.
 */
#include "support/ScriptWatch.h"

#include "game/SceneIds.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace testsupport {

namespace {

// The size must match the rows: one set too high would leave a null name at the end for
// SceneFromName to compare with.
constexpr std::array<std::pair<int, const char*>, 15> kSceneNames = {{
    {SCENE_GARAGE, "garage"},
    {SCENE_DINER, "diner"},
    {SCENE_GAS_STATION, "gas_station"},
    {SCENE_CRUISE, "cruise"},
    {SCENE_DRIVING, "race"},
    {SCENE_NEWSPAPER, "newspaper"},
    {SCENE_KING_OF_COUNTY, "hall_of_fame"},
    {SCENE_NAME_ENTRY, "name_entry"},
    {SCENE_CAR_DEBUG, "car_debug"},
    {SCENE_SAVE_LOAD, "save_load"},
    {SCENE_GAME_OVER, "game_over"},
    {SCENE_ENDING, "ending"},
    {SCENE_INTRO, "intro"},
    {SCENE_GRUDGE_NIGHT, "grudge_night"},
    {SCENE_SFX_DEBUG, "sfx_debug"},
}};

constexpr std::size_t kLastLines = 20;

} // namespace

int SceneFromName(const std::string& word) {
    for (const auto& [id, name] : kSceneNames)
        if (word == name)
            return id;
    // Digits are taken whether or not the table has that scene: "12" gives 12, while "-1" and
    // "12a" hold a non-digit and give -1.
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(word.c_str());
}

std::string SceneName(int scene) {
    for (const auto& [id, name] : kSceneNames)
        if (id == scene)
            return name;
    return std::to_string(scene);
}

long PeakResidentKb() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return usage.ru_maxrss;
}

void ScriptWatch::Install() {
    SDL_LogGetOutputFunction(&previous_, &previousData_);
    SDL_LogSetOutputFunction(&ScriptWatch::Output, this);
    Listen(SDL_LOG_PRIORITY_WARN);
}

// Puts the old output back if the watch is still the one installed; an output set after Install
// stays in place.
ScriptWatch::~ScriptWatch() {
    SDL_LogOutputFunction current = nullptr;
    void* data = nullptr;
    SDL_LogGetOutputFunction(&current, &data);
    if (data == this)
        SDL_LogSetOutputFunction(previous_, previousData_);
}

void ScriptWatch::Listen(SDL_LogPriority priority) {
    for (int category = 0; category <= SDL_LOG_CATEGORY_CUSTOM; ++category) {
        const auto c = static_cast<std::size_t>(category);
        const SDL_LogPriority set = SDL_LogGetPriority(category);
        std::lock_guard<std::mutex> lock(mutex_);
        // A priority other than the watch's own was set by SDL or the program.
        if (set != heard_[c])
            shown_[c] = set;
        // SDL's priorities grow with severity, so a category that already lets more through is
        // left alone. One at ERROR (5) under Listen(WARN, 4) gets shown_ 5 and heard_ 4; a later
        // Listen(INFO, 3) finds 4, the watch's own value, and keeps shown_ at 5.
        if (set > priority) {
            SDL_LogSetPriority(category, priority);
            heard_[c] = priority;
        }
    }
}

void ScriptWatch::Expect(const std::string& part) {
    std::lock_guard<std::mutex> lock(mutex_);
    expected_.push_back(part);
}

void ScriptWatch::SetStrict(bool strict) {
    std::lock_guard<std::mutex> lock(mutex_);
    strict_ = strict;
}

void ScriptWatch::Output(void* self, int category, SDL_LogPriority priority, const char* message) {
    static_cast<ScriptWatch*>(self)->OnLine(category, priority, message);
}

void ScriptWatch::OnLine(int category, SDL_LogPriority priority, const char* message) {
    const std::string text = message ? message : "";
    bool show = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last_.push_back(text);
        if (last_.size() > kLastLines)
            last_.pop_front();
        const auto c =
            static_cast<std::size_t>(std::clamp(category, 0, static_cast<int>(SDL_LOG_CATEGORY_CUSTOM)));
        show = shown_[c] == 0 || priority >= shown_[c];
        if (priority >= SDL_LOG_PRIORITY_WARN) {
            bool expected = false;
            for (const std::string& part : expected_)
                expected = expected || text.find(part) != std::string::npos;
            if (!expected && strict_)
                unexpected_.push_back(text);
        }
    }
    // Runs after the lock is released, so an output that calls back into the watch does not wait
    // on mutex_ forever.
    if (show && previous_)
        previous_(previousData_, category, priority, message);
}

bool ScriptWatch::TakeUnexpected(std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (unexpected_.empty())
        return false;
    line = unexpected_.front();
    // Later unexpected lines are dropped with the first, so a burst of them is reported once.
    unexpected_.clear();
    return true;
}

std::deque<std::string> ScriptWatch::LastLines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
}

bool ScriptWatch::NoteScene(int scene) {
    if (scene == lastScene_)
        return false;
    lastScene_ = scene;
    // Coming back to a scene counts again: 3, 5, 3 leaves three entries.
    scenes_.push_back(scene);
    return true;
}

} // namespace testsupport
