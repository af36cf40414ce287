#pragma once
// What a line of the script runner's scripts must hold to be carried out as written: its command
// and, for each argument, what kind of word it is and which numbers the command can use. The
// runner reads every line against these before the program starts, so a typo, a number the
// command cannot use or a missing argument refuses the script instead of playing something else.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ScriptArgument {
    enum Kind {
        kNumber, // a whole number from `min` to `max`, or one of `words`
        kWord,   // any one word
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
};

struct ScriptCommand {
    const char* name;
    std::vector<ScriptArgument> arguments = {};
};

// Why `line` cannot be carried out as one of `commands` ("unknown command", "N must be from 1 to
// 1000", ...); empty when it can, and for a blank line or a comment.
std::string WhyUnreadable(std::string_view line, std::span<const ScriptCommand> commands);

} // namespace testsupport
