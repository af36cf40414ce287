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
    if (argument.kind == ScriptArgument::kWord && argument.isWord && !argument.isWord(word))
        return Cat(argument.name, " is not ", argument.wordsAre ? argument.wordsAre : "a word it takes");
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

// The bytes of the UTF-8 character `text` starts with; 0 when its first byte starts none: a byte
// that is not UTF-8, a sequence cut short, too long for its character, or of no character (a
// surrogate, past U+10FFFF).
std::size_t CharacterBytes(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t size = 0;
    char32_t code = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < size)
        return 0;
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    const char32_t least = size == 3 ? 0x800 : size == 4 ? 0x10000 : 0x80;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return size;
}

// Each byte of `bytes` as "\xNN".
void AppendEscaped(std::string& shown, std::string_view bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto value = static_cast<unsigned char>(c);
        shown += "\\x";
        shown += kDigits[value >> 4];
        shown += kDigits[value & 0x0Fu];
    }
}

} // namespace

std::string ShownScriptText(std::string_view text, std::size_t limit) {
    std::string shown;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::string_view rest = text.substr(at);
        const std::size_t size = CharacterBytes(rest);
        const std::size_t taken = size == 0 ? 1 : size;
        if (at + taken > limit)
            break;
        const auto lead = static_cast<unsigned char>(rest[0]);
        if (size == 0)
            AppendEscaped(shown, rest.substr(0, 1));
        else if (lead == '\\')
            shown += "\\\\"; // so that a written "\x1b" does not read as the byte it names
        else if (lead == '\r')
            shown += "\\r";
        else if (lead == '\t')
            shown += "\\t";
        // Control characters: C0, DEL, and C1, which some terminals take as commands in UTF-8 too.
        else if (lead < 0x20 || lead == 0x7F || (lead == 0xC2 && static_cast<unsigned char>(rest[1]) < 0xA0))
            AppendEscaped(shown, rest.substr(0, size));
        else
            shown += rest.substr(0, size);
        at += taken;
    }
    if (at < text.size())
        shown += Cat("... (", std::to_string(text.size() - at), " more bytes)");
    return shown;
}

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
        return Cat("more than ", name, " takes: ", ShownScriptText(extra));
    return {};
}

} // namespace testsupport
