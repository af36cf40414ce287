/*
 * Diverts SDL's log output into memory while an object lives, so that a test can search and count
 * what was logged. The constructor saves the current output function and application priority
 * before replacing them, and the destructor puts both back. SDL hands the object's address to
 * Collect, which appends to the list that the queries read. Captures can nest as long as they end
 * in reverse order, since each restores what it found.
 */
#pragma once
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

namespace testsupport {

// Collects SDL log lines (all priorities) while it lives, then puts the previous output back.
class LogCapture {
  public:
    struct Line {
        SDL_LogPriority priority;
        std::string text;
    };

    LogCapture() {
        SDL_LogGetOutputFunction(&previous_, &previousData_);
        previousPriority_ = SDL_LogGetPriority(SDL_LOG_CATEGORY_APPLICATION);
        // Only the application category is opened up; other categories keep their own thresholds,
        // and lines below those do not arrive.
        SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_VERBOSE);
        SDL_LogSetOutputFunction(&LogCapture::Collect, this);
    }
    ~LogCapture() {
        SDL_LogSetOutputFunction(previous_, previousData_);
        SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, previousPriority_);
    }
    // SDL holds this object's address, and a copy's destructor would end the capture early.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    // The texts alone, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Line& line : lines_)
            texts.push_back(line.text);
        return texts;
    }
    // The texts at `priority` alone, in order.
    std::vector<std::string> Texts(SDL_LogPriority priority) const {
        std::vector<std::string> texts;
        for (const Line& line : lines_)
            if (line.priority == priority)
                texts.push_back(line.text);
        return texts;
    }
    void clear() { lines_.clear(); }

    // Lines at `priority` that contain `part`.
    int Count(SDL_LogPriority priority, const std::string& part = "") const {
        // An empty part is found in every text, so the default counts all lines at the priority.
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& line) {
            return line.priority == priority && line.text.find(part) != std::string::npos;
        }));
    }
    bool Contains(const std::string& part) const {
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const Line& line) { return line.text.find(part) != std::string::npos; });
    }

  private:
    static void Collect(void* self, int, SDL_LogPriority priority, const char* message) {
        // A std::string cannot be built from a null pointer, so a null message becomes an empty
        // text.
        static_cast<LogCapture*>(self)->lines_.push_back({priority, message ? message : ""});
    }

    SDL_LogOutputFunction previous_ = nullptr;
    void* previousData_ = nullptr;
    SDL_LogPriority previousPriority_ = SDL_LOG_PRIORITY_INFO;
    std::vector<Line> lines_;
};

} // namespace testsupport
