/*
 * Builds synthetic executables for two games and checks the text lookup, the loader and the damage
 * reports against them. Layout gives the file offsets, FakeExe writes records and strings there,
 * and LoadGameTexts replaces the shared texts that GetGameText and GetGameFormatString read, so a
 * lookup reflects the latest load. Tests therefore finish editing the bytes before loading.
 * FindCutFormatStrings, FindLostGameTexts and GameTextLosses take the bytes directly and report
 * what a cut or damaged file no longer holds.
 */
#include "data/GameTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

namespace {

// Where each game keeps its texts (as the loader reads them).
struct Layout {
    bool game2;
    std::size_t table;
    // Added to a record's pointer to get a file offset. It lies below the table, so pointers do
    // not count from the table's start.
    std::uint32_t base;
    int records;
    // File offsets, not pointers, indexed by format number. They do not ascend: entry 6 lies
    // before the message table in both games.
    std::vector<std::size_t> formats;
};
const Layout kGame1{
    false, 168020, 164968, 96, {182998, 183050, 183068, 183104, 183150, 183192, 32700, 171856, 171912}};
const Layout kGame2{
    true, 242938, 238500, 122, {266466, 266518, 266536, 266572, 266708, 266750, 40385, 249320, 249376}};

// A made-up executable: every message record points at "msg <row>" unless a test changes it.
class FakeExe {
  public:
    // The size is the highest format offset plus 64 bytes, 183256 for game 1, and no method here
    // changes it, so an end pointer computed by a test stays valid.
    explicit FakeExe(const Layout& layout) : layout_(layout) {
        // Filled with bytes that are not a terminator.
        bytes_.assign(*std::max_element(layout.formats.begin(), layout.formats.end()) + 64, 0xEE);
        // Strings start 16 bytes after the ten-byte records: 168020 + 960 + 16 = 168996 for game
        // 1, which as a pointer is 168996 - 164968 = 4028.
        next_ = layout.table + 10 * layout.records + 16;
        for (int i = 0; i < layout.records; ++i)
            SetRecord(i, 1, {AddString("msg " + std::to_string(i))});
        for (std::size_t k = 0; k < layout.formats.size(); ++k)
            Put(layout.formats[k], "fmt " + std::to_string(k) + " $100");
    }

    // A string in the string area; returns its pointer (relative to the string base).
    std::uint32_t AddString(const std::string& text) {
        Put(next_, text);
        const auto pointer = static_cast<std::uint32_t>(next_ - layout_.base);
        next_ += text.size() + 1;
        return pointer;
    }
    // Overwrites the whole ten-byte record. A missing second pointer becomes 0, and both are
    // stored high byte first, at bytes 2 to 5 and 6 to 9.
    void SetRecord(int i, unsigned char kind, std::vector<std::uint32_t> pointers) {
        const std::size_t at = layout_.table + 10 * static_cast<std::size_t>(i);
        bytes_[at] = kind == 2 ? 0 : 1;
        bytes_[at + 1] = kind;
        pointers.resize(2, 0);
        for (std::size_t p = 0; p < 2; ++p)
            for (int b = 0; b < 4; ++b)
                bytes_[at + 2 + 4 * p + b] = static_cast<unsigned char>(pointers[p] >> (24 - 8 * b));
    }
    // There is no bounds check, so the text and its 0 byte must fit in the buffer. That 0 byte
    // alone separates the text from the 0xEE fill.
    void Put(std::size_t at, const std::string& text) {
        std::copy(text.begin(), text.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
        bytes_[at + text.size()] = 0;
    }
    std::vector<unsigned char>& bytes() { return bytes_; }

  private:
    Layout layout_;
    std::vector<unsigned char> bytes_;
    std::size_t next_ = 0;
};

TEST(GameTexts, IdsMapToEachGamesRows) {
    struct Case {
        int id;
        int game1Row;
        int game2Row;
    };
    // Row 0 stands for an id the game does not have. Game 2 has no id 3, so its row 3 is reached
    // through id 96 instead, and the lack of id 22 moves id 23 to row 22.
    const std::vector<Case> cases = {
        {0, 0, 0},    {1, 1, 1},    {3, 3, 0},    {21, 21, 21}, {22, 22, 0},   {23, 23, 22}, {59, 59, 58},
        {60, 60, 0},  {61, 61, 0},  {62, 62, 62}, {63, 63, 64}, {70, 70, 71},  {71, 71, 0},  {72, 72, 73},
        {76, 76, 0},  {77, 77, 78}, {95, 95, 96}, {96, 0, 3},   {97, 0, 59},   {98, 0, 60},  {99, 0, 61},
        {100, 0, 63}, {101, 0, 72}, {102, 0, 77}, {103, 0, 97}, {127, 0, 121}, {128, 0, 0},  {-1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(GameTextIndex(c.id, false), c.game1Row);
        EXPECT_EQ(GameTextIndex(c.id, true), c.game2Row);
    }
    // Every game-2 message has exactly one id.
    std::vector<int> seen(122, 0);
    for (int id = 0; id < kGameTextIds; ++id)
        ++seen[static_cast<std::size_t>(GameTextIndex(id, true))];
    // Row 0 is left out because several ids share it, such as 3, 22 and 60.
    for (int row = 1; row < 122; ++row)
        EXPECT_EQ(seen[static_cast<std::size_t>(row)], 1) << "row " << row;
}

TEST(GameTexts, LoadsMessagesAndFormatsOfBothGames) {
    for (const Layout* layout : {&kGame1, &kGame2}) {
        SCOPED_TRACE(layout->game2 ? "game 2" : "game 1");
        FakeExe exe(*layout);
        LoadGameTexts(exe.bytes(), layout->game2);
        // The fake record 0 does point at "msg 0", so an empty result shows that the row is
        // skipped, not blank.
        EXPECT_EQ(GetGameText(0), "") << "row 0 is never a text";
        EXPECT_EQ(GetGameText(5), "msg 5");
        EXPECT_EQ(GetGameText(layout->game2 ? 96 : 95), layout->game2 ? "msg 3" : "msg 95");
        EXPECT_EQ(GetGameText(3), layout->game2 ? "" : "msg 3");
        EXPECT_EQ(GetGameText(127), layout->game2 ? "msg 121" : "");
        EXPECT_EQ(GetGameText(128), "");
        EXPECT_EQ(GetGameFormatString(0), "fmt 0 $100");
        EXPECT_EQ(GetGameFormatString(8), "fmt 8 $100");
        EXPECT_EQ(GetGameFormatString(9), "");
        EXPECT_EQ(GetGameFormatString(-1), "");
        // The first digits in "fmt 6 $100" are the format number, so 6 becomes 42 and $100 stays.
        EXPECT_EQ(GetGameFormatStringWithNumber(6, 42), "fmt 42 $100");
        EXPECT_EQ(GetGameTextWithNumber(7, 3), "msg 3");
    }
}

TEST(GameTexts, RecordsAndPointers) {
    FakeExe exe(kGame1);
    const std::uint32_t first = exe.AddString("FIRST LINE");
    const std::uint32_t second = exe.AddString("SECOND LINE");
    // The file size as a pointer, 183256 - 164968 = 18288: the first pointer with no byte behind
    // it.
    const auto end = static_cast<std::uint32_t>(exe.bytes().size() - kGame1.base);
    struct Case {
        const char* name;
        int row;
        unsigned char kind; // 2 = two lines
        std::vector<std::uint32_t> pointers;
        const char* expected;
    };
    // A zero second pointer adds no line, while a nonzero one past the end still adds the newline
    // before an empty line. In 32 bits, 0xFFFFFFFF plus the base 164968 would wrap to 164967, an
    // offset inside the file, and give text where none is expected.
    const std::vector<Case> cases = {
        {"two lines", 1, 2, {first, second}, "FIRST LINE\nSECOND LINE"},
        {"one line ignores the second pointer", 2, 1, {first, second}, "FIRST LINE"},
        {"a zero pointer ends the record", 4, 2, {first, 0}, "FIRST LINE"},
        {"a zero first pointer gives nothing", 6, 2, {0, second}, ""},
        {"a pointer at the end of the file", 8, 1, {end}, ""},
        {"a pointer past the end of the file", 9, 2, {first, end + 1000}, "FIRST LINE\n"},
        {"a pointer that would wrap in 32 bits", 10, 1, {0xFFFFFFFFu}, ""},
    };
    for (const Case& c : cases)
        exe.SetRecord(c.row, c.kind, c.pointers);
    // The last string runs to the end of the file without a terminator.
    exe.bytes().back() = 'Z';
    const auto tail = static_cast<std::uint32_t>(exe.bytes().size() - 3 - kGame1.base);
    exe.bytes()[exe.bytes().size() - 3] = 'X';
    exe.bytes()[exe.bytes().size() - 2] = 'Y';
    exe.SetRecord(11, 1, {tail});

    LoadGameTexts(exe.bytes(), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Game 1 ids equal their rows here, so the row serves as the id.
        EXPECT_EQ(GetGameText(c.row), c.expected);
    }
    EXPECT_EQ(GetGameText(11), "XYZ");
}

TEST(GameTexts, ShortExecutableLeavesEverythingEmpty) {
    for (const Layout* layout : {&kGame1, &kGame2}) {
        SCOPED_TRACE(layout->game2 ? "game 2" : "game 1");
        FakeExe exe(*layout);
        LoadGameTexts(exe.bytes(), layout->game2);
        // Texts must be present first, or the empty results below would not show that a failed
        // load clears them.
        ASSERT_EQ(GetGameText(1), "msg 1");

        const std::size_t needed = layout->table + 10 * static_cast<std::size_t>(layout->records);
        // One byte less than the last record needs, which is 168979 bytes for game 1.
        std::vector<unsigned char> shortExe(exe.bytes().begin(), exe.bytes().begin() + needed - 1);
        LoadGameTexts(shortExe, layout->game2);
        EXPECT_EQ(GetGameText(1), "");
        EXPECT_EQ(GetGameFormatString(0), "");

        // Just long enough for the table: messages whose strings lie beyond are empty.
        std::vector<unsigned char> exact(exe.bytes().begin(), exe.bytes().begin() + needed);
        LoadGameTexts(exact, layout->game2);
        EXPECT_EQ(GetGameText(1), "");
        EXPECT_EQ(GetGameFormatString(6), "fmt 6 $100") << "format 6 lies early in the file";
        EXPECT_EQ(GetGameFormatString(0), "");

        LoadGameTexts({}, layout->game2);
        EXPECT_EQ(GetGameFormatString(6), "");
    }
}

// A cut at any byte of a format string, its 0 byte included, loses it and every one after it in
// the file; a cut just past the 0 byte keeps it. A zeroed text is whole.
TEST(GameTexts, CutFormatStringsAreTheOnesACutFileDoesNotHoldWhole) {
    for (const Layout* layout : {&kGame1, &kGame2}) {
        FakeExe exe(*layout);
        // Ten characters and the 0 byte, 11 in all, for each format because the numbers have one
        // digit. Neighbouring offsets are at least 18 apart, so the texts never overlap.
        const std::size_t textBytes = std::string("fmt 0 $100").size() + 1;
        for (std::size_t k = 0; k < layout->formats.size(); ++k) {
            const std::size_t at = layout->formats[k];
            std::vector<int> after; // the formats from k on in file order
            for (std::size_t j = 0; j < layout->formats.size(); ++j)
                if (layout->formats[j] >= at)
                    after.push_back(static_cast<int>(j));
            std::vector<int> pastK = after;
            pastK.erase(std::find(pastK.begin(), pastK.end(), static_cast<int>(k)));
            // For format 0 of game 1 the sizes are 182998, 183008 and 183009: none of the text,
            // all but its 0 byte, and the whole text. The first two lose formats 0 to 5, the last
            // only 1 to 5.
            for (const auto& [size, cut] : {std::pair{at, after}, std::pair{at + textBytes - 1, after},
                                            std::pair{at + textBytes, pastK}}) {
                SCOPED_TRACE(std::string(layout->game2 ? "game 2" : "game 1") + ", format " +
                             std::to_string(k) + " cut at " + std::to_string(size));
                const std::vector<unsigned char> cutExe(
                    exe.bytes().begin(), exe.bytes().begin() + static_cast<std::ptrdiff_t>(size));
                // Only the cuts at format 6 get here: in game 1 it starts at 32700, while the
                // table ends at 168980.
                if (size < layout->table + 10 * static_cast<std::size_t>(layout->records)) {
                    EXPECT_EQ(FindCutFormatStrings(cutExe, layout->game2),
                              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}))
                        << "a file without its message table gives no text, not even an earlier one";
                    continue;
                }
                std::vector<int> found = FindCutFormatStrings(cutExe, layout->game2);
                std::sort(found.begin(), found.end());
                std::vector<int> expected = cut;
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(found, expected);
            }
        }
        EXPECT_EQ(FindCutFormatStrings(exe.bytes(), layout->game2), std::vector<int>{});
        std::fill_n(exe.bytes().begin() + static_cast<std::ptrdiff_t>(layout->formats[0]), textBytes, 0);
        EXPECT_EQ(FindCutFormatStrings(exe.bytes(), layout->game2), std::vector<int>{});
    }
}

// What FindLostGameTexts counts is what LoadGameTexts then gives the scenes differently: each
// damage of a record against the same file intact.
TEST(GameTexts, LostTextsAreTheOnesTheLoadedTextsLack) {
    struct Case {
        const char* name;
        std::function<void(FakeExe&, std::uint32_t end)> damage;
        // Counts records, not lines, so a record with both lines past the end still counts once.
        int lost;
    };
    const Case cases[] = {
        {"intact", [](FakeExe&, std::uint32_t) {}, 0},
        {"a pointer past the end", [](FakeExe& exe, std::uint32_t end) { exe.SetRecord(7, 1, {end + 5}); },
         1},
        {"a pointer near 4 GiB", [](FakeExe& exe, std::uint32_t) { exe.SetRecord(7, 1, {0xFFFFFFF0u}); }, 1},
        {"the second line past the end",
         [](FakeExe& exe, std::uint32_t end) {
             exe.SetRecord(8, 2, {exe.AddString("A"), end});
         },
         1},
        {"both lines past the end",
         [](FakeExe& exe, std::uint32_t end) {
             exe.SetRecord(8, 2, {end, end + 1});
         },
         1},
        {"a text that runs to the end",
         [](FakeExe& exe, std::uint32_t end) {
             exe.bytes().back() = 'Z';
             // The loader can still return text for such a pointer, as with "XYZ" above, yet the
             // missing 0 byte makes the record count as lost.
             exe.SetRecord(9, 1, {end - 1});
         },
         1},
        {"row 0, which no id looks up", [](FakeExe& exe, std::uint32_t end) { exe.SetRecord(0, 1, {end}); },
         0},
        {"a zeroed record",
         [](FakeExe& exe, std::uint32_t) {
             exe.SetRecord(10, 0, {0, 0});
         },
         0},
    };
    for (const Layout* layout : {&kGame1, &kGame2}) {
        // Reads whatever was loaded last, so it must run after LoadGameTexts for the file in
        // question.
        const auto shown = [&] {
            std::vector<std::string> texts;
            for (int id = 0; id < kGameTextIds; ++id)
                texts.push_back(GetGameText(id));
            return texts;
        };
        FakeExe intact(*layout);
        LoadGameTexts(intact.bytes(), layout->game2);
        const std::vector<std::string> before = shown();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout->game2 ? "game 2, " : "game 1, ") + c.name);
            FakeExe exe(*layout);
            c.damage(exe, static_cast<std::uint32_t>(exe.bytes().size() - layout->base));
            const LostGameTexts found = FindLostGameTexts(exe.bytes(), layout->game2);
            // Row 0 is not counted, which leaves 95 records for game 1 and 121 for game 2.
            EXPECT_EQ(found.total, layout->records - 1);
            EXPECT_EQ(found.lost, c.lost);
            LoadGameTexts(exe.bytes(), layout->game2);
            const std::vector<std::string> after = shown();
            int differ = 0;
            // Comparing ids gives a count of records because each damaged row other than row 0 is
            // reached by exactly one id.
            for (std::size_t id = 0; id < after.size(); ++id)
                differ += after[id] != before[id];
            // A zeroed record is an empty text: a change, but a form the game accepts.
            if (std::string(c.name) != "a zeroed record") {
                EXPECT_EQ(differ, c.lost);
            }
        }
    }
}

// The line's phrases for what a damaged executable's texts cost.
TEST(GameTexts, LossesNameTheMessagesAndEachGroupOfFormatStrings) {
    FakeExe exe(kGame1);
    EXPECT_EQ(GameTextLosses(exe.bytes(), false), std::vector<std::string>{});
    exe.SetRecord(3, 1, {0xFFFFFFF0u});
    EXPECT_EQ(GameTextLosses(exe.bytes(), false), std::vector<std::string>{"1 of the 95 game texts"});
    // Format 4 of game 1 starts at 183150, so two of its bytes remain and format 5 at 183192 is
    // gone. The message strings lie before the cut, so their count stays at 1.
    std::vector<unsigned char> cut(exe.bytes().begin(), exe.bytes().begin() + 183150 + 2);
    EXPECT_EQ(GameTextLosses(cut, false),
              (std::vector<std::string>{"1 of the 95 game texts", "police fine text", "blown tires text"}));
    // The file now ends where the message table starts. With no records left, the plain "game
    // texts" replaces the count.
    cut.resize(168020);
    EXPECT_EQ(GameTextLosses(cut, false),
              (std::vector<std::string>{"game texts", "race result texts", "police fine text",
                                        "blown tires text", "wreck texts"}));
}

TEST(GameTexts, InsertNumberReplacesTheFirstRunOfDigits) {
    struct Case {
        const char* text;
        int n;
        const char* expected;
    };
    // Leading zeros belong to the run, so 00012 is replaced whole by 0. Later runs stay, as the 2
    // in "a1b2" does.
    const std::vector<Case> cases = {
        {"$100 for the car", 250, "$250 for the car"},
        {"no digits here", 5, "no digits here"},
        {"a1b2", 7, "a7b2"},
        {"0", -15, "-15"},
        {"x 00012 y", 0, "x 0 y"},
        {"", 3, ""},
        {"end 9", 1234567, "end 1234567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(InsertNumber(c.text, c.n), c.expected);
    }
}

TEST(GameTexts, ByteHelpers) {
    const std::vector<unsigned char> bytes = {'a', 'b', 0, 'c', 0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(ReadCStringAt(bytes, 0), "ab");
    EXPECT_EQ(ReadCStringAt(bytes, 2), "");
    EXPECT_EQ(ReadCStringAt(bytes, 8), "");
    EXPECT_EQ(ReadCStringAt(bytes, ~std::uint64_t{0}), "");
    EXPECT_EQ(ReadU32BEAt(bytes, 4), 0x12345678u);
    // Needs bytes 5 to 8, but the last one is 7; the result is 0, not a partial value.
    EXPECT_EQ(ReadU32BEAt(bytes, 5), 0u);
    // Adding 4 to this offset wraps to 3 in 64 bits, so comparing that sum with the size of 8
    // would wrongly accept it.
    EXPECT_EQ(ReadU32BEAt(bytes, ~std::uint64_t{0}), 0u);
}

} // namespace
