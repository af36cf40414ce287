#include "support/ScriptSyntax.h"

#include "support/TextParts.h"

#include <algorithm>
#include <charconv>

namespace testsupport {

namespace {

// The blanks between a line's words, as the runner reads them (std::istream's >>).
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// The next word of `rest`, which then holds what follows it; empty at the line's end.
std::string_view NextWord(std::string_view& rest) {
    rest = SkipBlanks(rest);
    std::size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end]))
        ++end;
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// Why `word` is not a value of `argument`; empty when it is.
std::string WhyNot(const ScriptArgument& argument, std::string_view word) {
    if (argument.kind != ScriptArgument::kNumber ||
        std::find(argument.words.begin(), argument.words.end(), word) != argument.words.end())
        return {};
    const std::string name = argument.name;
    const std::string orWords = argument.wordsAre ? std::string(" or ") + argument.wordsAre : "";
    long long value = 0;
    const char* last = word.data() + word.size();
    const auto [end, error] = std::from_chars(word.data(), last, value);
    if (error == std::errc::invalid_argument || end != last)
        return argument.wordsAre ? name + " is neither a whole number nor " + argument.wordsAre
                                 : name + " is not a whole number";
    if (error == std::errc::result_out_of_range || value < argument.min || value > argument.max) {
        const std::string min = std::to_string(argument.min);
        const std::string max = std::to_string(argument.max);
        if (argument.max == argument.min + 1)
            return name + " must be " + min + " or " + max + orWords;
        return name + " must be from " + min + " to " + max + orWords;
    }
    return {};
}

} // namespace

std::string WhyUnreadable(std::string_view line, std::span<const ScriptCommand> commands) {
    std::string_view rest = line;
    const std::string_view name = NextWord(rest);
    if (name.empty() || name.front() == '#')
        return {};
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [name](const ScriptCommand& c) { return name == c.name; });
    if (command == commands.end())
        return "unknown command";
    for (const ScriptArgument& argument : command->arguments) {
        if (argument.kind == ScriptArgument::kText) {
            rest = SkipBlanks(rest);
            if (rest.empty() && !argument.optional)
                return std::string(argument.name) + " is missing";
            return {};
        }
        std::string_view word = NextWord(rest);
        if (word.empty())
            return argument.optional ? "" : std::string(argument.name) + " is missing";
        for (; !word.empty(); word = argument.repeats ? NextWord(rest) : std::string_view{})
            if (std::string why = WhyNot(argument, word); !why.empty())
                return why;
    }
    if (const std::string_view extra = NextWord(rest); !extra.empty())
        return Cat("more than ", name, " takes: ", extra);
    return {};
}

} // namespace testsupport
