#pragma once
#include <string>
#include <string_view>

// Texts of the tests are built by appending to one string. The shorter "a" + std::to_string(n)
// puts a literal before a temporary string, on which GCC 12 warns of an overlap that cannot
// happen (-Wrestrict) once it inlines the insert at -O2 and above.
namespace testsupport {

// The parts one after the other: Cat("g", std::to_string(game), dos ? "dos" : "amiga").
template <class... Parts> std::string Cat(const Parts&... parts) {
    std::string text;
    ((text += parts), ...);
    return text;
}

// Adds `item` to a printed list, after `separator` unless it is the first.
inline void AppendItem(std::string& list, std::string_view separator, std::string_view item) {
    if (!list.empty())
        list += separator;
    list += item;
}

} // namespace testsupport
