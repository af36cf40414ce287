#pragma once
// What a line of the script runner's scripts must hold to be carried out as written: its command
// and, for each argument, what kind of word it is and which numbers the command can use. The
// runner reads every line against these before the program starts, so a typo, a number the
// command cannot use or a missing argument refuses the script instead of playing something else.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ScriptArgument {
    enum Kind {
        kNumber, // a whole number from `min` to `max`, or one of `words`
        kWord,   // one word: any, or one `isWord` takes
        kText,   // the rest of the line, not empty
    };
    const char* name; // as the usage names it: N, X, SCENE, TEXT...
    Kind kind = kNumber;
    long long min = 0;
    long long max = 0;
    bool optional = false; // this and every argument after it may be left out
    bool repeats = false;  // the last argument: one or more of it
    std::vector<std::string> words = {};
    const char* wordsAre = nullptr; // what `words` are, for the reason a line is refused
    // A word argument's values where not every word is one (a key's name): the word is refused
    // as not `wordsAre` unless this takes it.
    bool (*isWord)(std::string_view word) = nullptr;
};

struct ScriptCommand {
    const char* name;
    std::vector<ScriptArgument> arguments = {};
};

// Why `line` cannot be carried out as one of `commands` ("unknown command", "N must be from 1 to
// 1000", ...); empty when it can, and for a blank line or a comment.
std::string WhyUnreadable(std::string_view line, std::span<const ScriptCommand> commands);

// A script's text as a line of the runner's output shows it: bytes that would act on the
// terminal instead of showing (control bytes, bytes that are not UTF-8) written as escapes ("\r",
// "\x1b", "\xff"), and a text longer than `limit` bytes cut there with a mark that says how much
// is left out. UTF-8 text of other characters stays as it is.
std::string ShownScriptText(std::string_view text, std::size_t limit = 200);

} // namespace testsupport
