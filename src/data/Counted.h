#pragma once
// A count with its noun, as the start's lines read: "1 byte", "2 bytes".
#include <cstdint>
#include <string>
#include <string_view>

inline std::string Counted(std::uint64_t n, std::string_view one, std::string_view many) {
    std::string text = std::to_string(n) + " ";
    text += n == 1 ? one : many;
    return text;
}
