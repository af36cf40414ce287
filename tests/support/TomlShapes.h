#pragma once
// TOML texts of the shapes that cost the TOML library the most time or memory for their size,
// each made as large as a count asks. The guard's tests check where each is refused; the parse
// benchmark times the largest of each that the guard admits.
#include "data/TomlGuard.h"

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

enum class TomlShape {
    kLongArrayLine,       // a = [0,0,...] on one line, `count` elements
    kArrayLines,          // `count` lines "aN = [0,...]" of 512 elements each
    kWideInlineTables,    // `count` lines "tN = {k0=0,...}" of 64 keys each
    kInlineTablesInArray, // `count` lines "aN = [{b=1},...]" of 512 small inline tables each
    kDeepInlineTables,    // `count` lines "kN = {a={a=...}}" nested `depth` deep
    kDeepArrays,          // `count` lines "kN = [[...]]" nested `depth` deep
    kManyKeys,            // `count` lines "kN=1"
    kManyCarTables,       // `count` times "[[car]]" with one key
    kLongStrings,         // `count` lines of a 4,000-byte string each
};

struct TomlShapeInfo {
    TomlShape shape;
    const char* name;
};

inline const std::vector<TomlShapeInfo>& TomlShapes() {
    static const std::vector<TomlShapeInfo> shapes = {
        {TomlShape::kLongArrayLine, "one long array line"},
        {TomlShape::kArrayLines, "lines of long arrays"},
        {TomlShape::kWideInlineTables, "wide inline tables"},
        {TomlShape::kInlineTablesInArray, "inline tables in arrays"},
        {TomlShape::kDeepInlineTables, "deep inline tables repeated"},
        {TomlShape::kDeepArrays, "deep arrays repeated"},
        {TomlShape::kManyKeys, "many keys"},
        {TomlShape::kManyCarTables, "many [[car]] tables"},
        {TomlShape::kLongStrings, "long strings"},
    };
    return shapes;
}

inline std::string MakeTomlShape(TomlShape shape, std::size_t count, int depth = 16) {
    std::string t;
    const auto list = [&](const std::string& head, std::size_t n, const std::string& item, const char* open,
                          const char* close) {
        t += head;
        t += open;
        for (std::size_t j = 0; j < n; ++j) {
            if (j)
                t += ',';
            t += item;
        }
        t += close;
        t += '\n';
    };
    for (std::size_t i = 0; i < count || (shape == TomlShape::kLongArrayLine && i == 0); ++i) {
        const std::string n = std::to_string(i);
        switch (shape) {
        case TomlShape::kLongArrayLine:
            list("a = ", count, "0", "[", "]");
            return t;
        case TomlShape::kArrayLines:
            list("a" + n + " = ", 512, "0", "[", "]");
            break;
        case TomlShape::kWideInlineTables: {
            t += "t" + n + " = {";
            for (int k = 0; k < 64; ++k)
                t += (k ? ",k" : "k") + std::to_string(k) + "=0";
            t += "}\n";
            break;
        }
        case TomlShape::kInlineTablesInArray:
            list("a" + n + " = ", 512, "{b=1}", "[", "]");
            break;
        case TomlShape::kDeepInlineTables:
            t += 'k';
            t += n;
            t += " = ";
            for (int d = 0; d < depth; ++d)
                t += "{a=";
            t += '1';
            t.append(static_cast<std::size_t>(depth), '}');
            t += '\n';
            break;
        case TomlShape::kDeepArrays:
            t += 'k';
            t += n;
            t += " = ";
            t.append(static_cast<std::size_t>(depth), '[');
            t += '1';
            t.append(static_cast<std::size_t>(depth), ']');
            t += '\n';
            break;
        case TomlShape::kManyKeys:
            t += "k" + n + "=1\n";
            break;
        case TomlShape::kManyCarTables:
            t += "[[car]]\na=" + n + "\n";
            break;
        case TomlShape::kLongStrings:
            t += "s" + n + " = \"" + std::string(4000, 'x') + "\"\n";
            break;
        }
    }
    return t;
}

// The largest count of the shape whose text the guard admits (0 when none is).
inline std::size_t LargestAdmittedCount(TomlShape shape, int depth = 16) {
    const auto admitted = [&](std::size_t count) { return CheckTomlText(MakeTomlShape(shape, count, depth)).empty(); };
    // Doubling stops within twice the size limit, so no text made here is much larger.
    std::size_t low = 0;  // admitted (or 0)
    std::size_t high = 1; // refused
    while (admitted(high)) {
        low = high;
        high *= 2;
    }
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        (admitted(mid) ? low : high) = mid;
    }
    return low;
}

} // namespace testsupport
