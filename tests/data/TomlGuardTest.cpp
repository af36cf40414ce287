/*
 * Runs sample texts through the checks that stand between a save file and the TOML parser.
 * IsValidUtf8 is tried alone, then CheckTomlText, which answers with an empty string for text it
 * admits and a reason for text it refuses. ParseTomlText comes last: it must turn such a reason
 * into an exception and leave syntax errors to the parser. Size, line length, nesting and value
 * counts are tried on both sides of their limits, so a changed limit or message has to be changed
 * here too.
 */
#include "data/TomlGuard.h"

#include "support/TomlShapes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(TomlGuard, Utf8Validation) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
        // Offset where the faulty sequence starts, not where decoding gives up: in "\xE2\x82x" the
        // wrong byte is at 2, but 0 is expected.
        std::size_t badAt = 0;
    } cases[] = {
        {"ascii", "a = 1\n", true},
        {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", true},
        {"stray continuation", "ab\x80", false, 2},
        {"0xFF", "'\xFF'", false, 1},
        {"overlong two bytes", "\xC0\xAF", false, 0},
        {"overlong three bytes", "x\xE0\x80\xAF", false, 1},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, 0},
        {"surrogate", "\xED\xA0\x80", false, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, 0},
        {"cut short at the end", "ok\xE2\x82", false, 2},
        {"bad second continuation", "\xE2\x82x", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects 99, so an offset that was never written fails the comparison below.
        std::size_t at = 99;
        EXPECT_EQ(IsValidUtf8(c.text, &at), c.valid);
        if (!c.valid) {
            EXPECT_EQ(at, c.badAt);
        }
    }
}

TEST(TomlGuard, RefusesWhatTheParserMustNotSee) {
    // The value starts at byte 4, so the 17th bracket, the first one too deep, is at 4 + 16 = 20.
    const std::string deep = "a = " + std::string(17, '[') + std::string(17, ']') + "\n";
    // One long key, 70 short ones and a last "k" make 72 key parts. No bracket is involved: the
    // dots alone must count as nesting.
    const std::string dotted = std::string(200, 'k') + "." + [] {
        std::string keys;
        for (int i = 0; i < 70; ++i)
            keys += "k.";
        return keys;
    }() + "k = 1\n";
    // The cases with four or five closing quotes check where the guard ends a string. If it
    // stopped at the third quote and took the next as a new opening, the 100 brackets behind it
    // would pass as string content and the nesting would go unnoticed.
    struct Case {
        const char* name;
        std::string text;
        std::string reason; // empty: passed on to the parser
    } cases[] = {
        {"plain document", "[[zones]]\nid = \"a\"\nrect = [[1, 2], [3.5, 4.25, 5.0]]\n", ""},
        {"16 levels", "a = " + std::string(16, '[') + std::string(16, ']') + "\n", ""},
        {"17 levels", deep, "TOML text nests deeper than 16 levels at byte 20"},
        {"dotted key of 72 tables", dotted, "TOML text nests deeper than 16 levels"},
        {"brackets inside strings and comments do not count",
         "a = \"" + std::string(100, '[') + "\"\nb = '" + std::string(100, '{') + "'\n# " +
             std::string(100, '[') + "\nc = \"\"\"\n" + std::string(100, '[') + "\"\"\"\nd = '''" +
             std::string(100, '.') + "'''\n",
         ""},
        {"floats in one array do not add up",
         "a = [" +
             [] {
                 std::string v;
                 // Gives 101 floats and as many dots, which must not be counted like the dots of a
                 // key.
                 for (int i = 0; i < 100; ++i)
                     v += "1.5, ";
                 return v;
             }() +
             "2.5]\n",
         ""},
        {"literal string closed by four quotes", "a = ['''x'''', " + std::string(100, '[') + "\n",
         "TOML text nests deeper than 16 levels"},
        {"basic string closed by five quotes", "a = [\"\"\"x\"\"\"\"\", " + std::string(100, '[') + "\n",
         "TOML text nests deeper than 16 levels"},
        {"invalid UTF-8", "a = '\xFF'\n", "TOML text is not valid UTF-8 at byte 5"},
        {"too large", std::string(kMaxTomlTextBytes + 1, '\n'), "TOML text is larger than 524288 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reason = CheckTomlText(c.text);
        // An empty reason needs its own branch: substr(0, 0) is empty for any text, so the prefix
        // comparison would pass even on a refusal. The prefix lets a case leave out the byte
        // offset.
        if (c.reason.empty())
            EXPECT_EQ(reason, "");
        else
            EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason);
    }
}

// The shapes that cost the parser the most for their size: each is refused past one limit and
// admitted below it.
TEST(TomlGuard, AdversarialShapesStopAtTheirLimit) {
    using testsupport::MakeTomlShape;
    using testsupport::TomlShape;
    // With the key and quotes the line has 4096 + 6 = 4102 bytes.
    const std::string longLine = "a = \"" + std::string(kMaxTomlLineBytes, 'x') + "\"\n";
    // Some texts break two limits and so fix which one is reported: 300,000 keys give the size,
    // not the value count, and 100,000 zeros give the line length, not the array count. A [[car]]
    // table counts as more than one value, since 20,000 of them already pass 32,768.
    struct Case {
        const char* name;
        std::string text;
        std::string reason; // empty: admitted
    } cases[] = {
        {"array of 1,024 zeros on one line", MakeTomlShape(TomlShape::kLongArrayLine, 1024), ""},
        {"array of 1,025 zeros", MakeTomlShape(TomlShape::kLongArrayLine, 1025),
         "TOML text has more than 1024 values in one array at byte 2052"},
        {"array of 100,000 zeros on one line", MakeTomlShape(TomlShape::kLongArrayLine, 100000),
         "TOML text has a line longer than 4096 bytes at byte 0"},
        {"a string line past the limit", "a = 1\n" + longLine,
         "TOML text has a line longer than 4096 bytes at byte 6"},
        {"inline tables of 64 keys", MakeTomlShape(TomlShape::kWideInlineTables, 10), ""},
        {"an inline table of 65 keys", MakeTomlShape(TomlShape::kWideInlineTables, 1).insert(6, "x=1,"),
         "TOML text has more than 64 keys in one inline table"},
        {"inline tables 16 deep, repeated", MakeTomlShape(TomlShape::kDeepInlineTables, 900, 16), ""},
        {"inline tables 17 deep", MakeTomlShape(TomlShape::kDeepInlineTables, 1, 17),
         "TOML text nests deeper than 16 levels at byte 53"},
        {"inline tables 60 deep, repeated", MakeTomlShape(TomlShape::kDeepInlineTables, 1000, 60),
         "TOML text nests deeper than 16 levels"},
        {"inline tables 16 deep, repeated past the values", MakeTomlShape(TomlShape::kDeepInlineTables, 1100, 16),
         "TOML text has more than 32768 values"},
        {"32,768 keys", MakeTomlShape(TomlShape::kManyKeys, 32768), ""},
        {"32,769 keys", MakeTomlShape(TomlShape::kManyKeys, 32769), "TOML text has more than 32768 values"},
        {"300,000 keys", MakeTomlShape(TomlShape::kManyKeys, 300000), "TOML text is larger than 524288 bytes"},
        {"10,000 [[car]] tables", MakeTomlShape(TomlShape::kManyCarTables, 10000), ""},
        {"20,000 [[car]] tables", MakeTomlShape(TomlShape::kManyCarTables, 20000),
         "TOML text has more than 32768 values"},
        {"the values of a comment or a string do not count",
         "# " + std::string(4000, ',') + "\na = '" + std::string(4000, '=') + "'\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reason = CheckTomlText(c.text);
        if (c.reason.empty())
            EXPECT_EQ(reason, "");
        else
            EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason);
    }
    // Every shape has a largest admitted text, and one more is refused.
    for (const auto& info : testsupport::TomlShapes()) {
        SCOPED_TRACE(info.name);
        const std::size_t largest = testsupport::LargestAdmittedCount(info.shape);
        // Zero would mean that no text of this shape was admitted, and the two checks below would
        // then say nothing about a real limit.
        EXPECT_GT(largest, 0u);
        EXPECT_EQ(CheckTomlText(MakeTomlShape(info.shape, largest)), "");
        EXPECT_NE(CheckTomlText(MakeTomlShape(info.shape, largest + 1)), "");
    }
}

TEST(TomlGuard, ParsesCheckedTextAndThrowsTheReason) {
    const toml::value doc = ParseTomlText("money = 1500\nname = \"Vorlance\"\n", "save.toml");
    EXPECT_EQ(toml::find<int>(doc, "money"), 1500);
    try {
        ParseTomlText("name = '\xFF'\n", "save.toml");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The whole message is compared: the guard's reason arrives unchanged, without the source
        // name. The bad byte follows the eight bytes of "name = '".
        EXPECT_STREQ(e.what(), "TOML text is not valid UTF-8 at byte 8");
    }
    // Up to two quotes before the closing three are part of a multi-line string.
    const toml::value quotes = ParseTomlText("a = '''x''''\nb = \"\"\"y\"\"\"\"\"\n", "save.toml");
    // Four closing quotes leave one in the value, five leave two. The guard's string cases above
    // rest on the same rule, so both must agree on where a string ends.
    EXPECT_EQ(toml::find<std::string>(quotes, "a"), "x'");
    EXPECT_EQ(toml::find<std::string>(quotes, "b"), "y\"\"");
    // Syntax errors are still the parser's, naming the source.
    try {
        ParseTomlText("a = [1,\n", "save.toml");
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("save.toml"), std::string::npos) << e.what();
    }
}

} // namespace
