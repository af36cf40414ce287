/*
 * Pulls a game's messages and format strings out of its executable at fixed file offsets, keeps
 * one copy for the program and answers lookups by text id. LoadGameTexts must run first; until
 * then the lookups give empty strings. Loading and the search for lost messages share
 * ForEachGameTextLine, so both see the same lines. A lookup goes from id to table row through
 * GameTextIndex, and the game flag remembered by the load decides which mapping applies.
 */
#include "data/GameTexts.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

struct TextLocations {
    std::uint64_t messageTable;
    std::uint64_t stringBase; // every message pointer counts from here
    int messageCount;
    std::array<std::uint64_t, kGameFormatStrings> formats;
};

// Entry 0 is game 1 and entry 1 is game 2. The table and format positions are direct file offsets,
// while a message pointer needs stringBase added: in game 1 a pointer of 100 means file offset
// 165068.
constexpr TextLocations kLocations[2] = {
    {168020, 164968, 96, {182998, 183050, 183068, 183104, 183150, 183192, 32700, 171856, 171912}},
    {242938, 238500, 122, {266466, 266518, 266536, 266572, 266708, 266750, 40385, 249320, 249376}},
};

// Two bytes that tell the line count, then two big-endian 4-byte pointers at offsets 2 and 6.
constexpr std::uint64_t kMessageRecordSize = 10;

// Game 2 dropped, added and moved messages; the ids keep game 1's meaning where both games have
// the text, and game 2's extra texts have ids from 96 up. 0 = the game has no such text.
constexpr std::array<std::uint8_t, kGameTextIds> kGame2Rows = {
    0,   1,   2,   0,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  // ids 0-15
    16,  17,  18,  19,  20,  21,  0,   22,  23,  24,  25,  26,  27,  28,  29,  30,  // ids 16-31
    31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  // ids 32-47
    47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  0,   0,   62,  64,  // ids 48-63
    65,  66,  67,  68,  69,  70,  71,  0,   73,  74,  75,  76,  0,   78,  79,  80,  // ids 64-79
    81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  // ids 80-95
    3,   59,  60,  61,  63,  72,  77,  97,  98,  99,  100, 101, 102, 103, 104, 105, // ids 96-111
    106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, // ids 112-127
};
constexpr int kGame1TextIds = 96; // game 1: row = id below this

struct LoadedTexts {
    bool game2 = false;
    std::vector<std::string> messages;
    std::vector<std::string> formats;
};

// The function-local static is built on the first call, with empty vectors until a load fills
// them.
LoadedTexts& Texts() {
    static LoadedTexts texts;
    return texts;
}

} // namespace

std::string ReadCStringAt(std::span<const unsigned char> bytes, std::uint64_t position) {
    if (position >= bytes.size())
        return {};
    // The check above must come first: it keeps the signed cast and the iterator inside the span.
    // Without a 0 byte, find gives the end and the text stops there.
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(position);
    return std::string(begin, std::find(begin, bytes.end(), 0));
}

bool CStringWholeAt(std::span<const unsigned char> bytes, std::uint64_t position) {
    return position < bytes.size() &&
           std::find(bytes.begin() + static_cast<std::ptrdiff_t>(position), bytes.end(), 0) != bytes.end();
}

std::uint32_t ReadU32BEAt(std::span<const unsigned char> bytes, std::uint64_t position) {
    // Subtracting from the size, rather than adding 4 to position, keeps a huge position from
    // wrapping round and passing the check.
    if (position > bytes.size() || bytes.size() - position < 4)
        return 0;
    const std::size_t p = static_cast<std::size_t>(position);
    return static_cast<std::uint32_t>(bytes[p]) << 24 | static_cast<std::uint32_t>(bytes[p + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[p + 2]) << 8 | bytes[p + 3];
}

namespace {

// Game 1 needs 168020 + 10 * 96 = 168980 bytes and game 2 needs 242938 + 10 * 122 = 244158. This
// covers the records only; the strings they point at may still lie past the end.
bool TableWhole(std::span<const unsigned char> executable, const TextLocations& at) {
    return executable.size() >=
           at.messageTable + kMessageRecordSize * static_cast<std::uint64_t>(at.messageCount);
}

} // namespace

void ForEachGameTextLine(std::span<const unsigned char> executable, bool game2,
                         const std::function<bool(int row, int line, std::uint64_t position)>& visit) {
    const TextLocations& at = kLocations[game2 ? 1 : 0];
    if (!TableWhole(executable, at))
        return;
    for (int i = 0; i < at.messageCount; ++i) {
        const std::uint64_t record = at.messageTable + kMessageRecordSize * static_cast<std::uint64_t>(i);
        // Only the byte pair 0, 2 means two lines; any other pair is read as one line and the
        // second pointer is ignored.
        const bool twoLines = executable[record] == 0 && executable[record + 1] == 2;
        for (int line = 0; line < (twoLines ? 2 : 1); ++line) {
            const std::uint32_t pointer =
                ReadU32BEAt(executable, record + 2 + 4 * static_cast<std::uint64_t>(line));
            // 64-bit sum: a pointer near 4 GiB must land past the end, not wrap to the start.
            if (pointer == 0 || !visit(i, line, at.stringBase + pointer))
                break;
        }
    }
}

bool LoadGameTexts(std::span<const unsigned char> executable, bool game2) {
    const TextLocations& at = kLocations[game2 ? 1 : 0];
    LoadedTexts& texts = Texts();
    // The game and both vectors are reset before the length check, so a failed load leaves empty
    // texts for the new game rather than the previous game's.
    texts.game2 = game2;
    texts.messages.assign(static_cast<std::size_t>(at.messageCount), std::string());
    texts.formats.assign(kGameFormatStrings, std::string());
    if (!TableWhole(executable, at))
        return false;

    for (int k = 0; k < kGameFormatStrings; ++k)
        texts.formats[static_cast<std::size_t>(k)] =
            ReadCStringAt(executable, at.formats[static_cast<std::size_t>(k)]);

    ForEachGameTextLine(executable, game2, [&](int row, int line, std::uint64_t position) {
        std::string& message = texts.messages[static_cast<std::size_t>(row)];
        if (line > 0)
            message += '\n';
        message += ReadCStringAt(executable, position);
        return true;
    });
    return true;
}

std::vector<int> FindCutFormatStrings(std::span<const unsigned char> executable, bool game2) {
    const TextLocations& at = kLocations[game2 ? 1 : 0];
    std::vector<int> cut;
    // Without the message table LoadGameTexts reads no format string, even one that lies earlier.
    const bool table = TableWhole(executable, at);
    for (int k = 0; k < kGameFormatStrings; ++k)
        if (!table || !CStringWholeAt(executable, at.formats[static_cast<std::size_t>(k)]))
            cut.push_back(k);
    return cut;
}

LostGameTexts FindLostGameTexts(std::span<const unsigned char> executable, bool game2) {
    const TextLocations& at = kLocations[game2 ? 1 : 0];
    LostGameTexts found;
    // Row 0 is no text id's: no scene shows it, and it is not counted.
    found.total = at.messageCount - 1;
    // The walk LoadGameTexts takes, so that what is told is what the scenes then miss.
    ForEachGameTextLine(executable, game2, [&](int row, int, std::uint64_t position) {
        // Giving false ends this record, so a message with both lines cut counts once, not twice.
        // That keeps lost within total, which is 95 for game 1 and 121 for game 2.
        if (row == 0 || CStringWholeAt(executable, position))
            return true;
        ++found.lost;
        return false;
    });
    return found;
}

std::vector<std::string> GameTextLosses(std::span<const unsigned char> executable, bool game2) {
    std::vector<std::string> losses;
    const TextLocations& at = kLocations[game2 ? 1 : 0];
    if (!TableWhole(executable, at)) {
        losses.push_back("game texts");
    } else if (const LostGameTexts messages = FindLostGameTexts(executable, game2); messages.lost > 0) {
        // Three lost messages in game 1 read "3 of the 95 game texts"; with all of them lost the
        // numbers are dropped.
        losses.push_back(messages.lost == messages.total
                             ? std::string("game texts")
                             : std::to_string(messages.lost) + " of the " + std::to_string(messages.total) +
                                   " game texts");
    }
    // The format strings by what the player no longer reads: the race's result lines (its time,
    // speed and win), the fine of a bust, the wreck's line for blown tires and its other lines.
    struct Group {
        int first, last;
        const char* loss;
    };
    constexpr Group kGroups[] = {{0, 3, "race result texts"},
                                 {4, 4, "police fine text"},
                                 {5, 5, "blown tires text"},
                                 {6, 8, "wreck texts"}};
    // Several cut strings of one group give one phrase: 1, 3 and 7 cut yield the race and the
    // wreck phrases. With the message table missing all nine count as cut, so every group's phrase
    // follows "game texts".
    const std::vector<int> cut = FindCutFormatStrings(executable, game2);
    for (const Group& group : kGroups)
        if (std::any_of(cut.begin(), cut.end(), [&](int k) { return k >= group.first && k <= group.last; }))
            losses.push_back(group.loss);
    return losses;
}

int GameTextIndex(int id, bool game2) {
    if (id < 0 || id >= kGameTextIds)
        return 0;
    // In game 2, id 22 gives 0, id 23 gives row 22 and id 96 gives row 3; in game 1, id 96 gives
    // 0.
    if (game2)
        return kGame2Rows[static_cast<std::size_t>(id)];
    return id < kGame1TextIds ? id : 0;
}

std::string GetGameText(int id) {
    const LoadedTexts& texts = Texts();
    const int row = GameTextIndex(id, texts.game2);
    // Row 0 doubles as the mark for no such text, so the message stored there is never returned.
    // The size check covers a lookup before any load, when the vector is empty.
    if (row == 0 || static_cast<std::size_t>(row) >= texts.messages.size())
        return {};
    return texts.messages[static_cast<std::size_t>(row)];
}

std::string GetGameFormatString(int index) {
    const LoadedTexts& texts = Texts();
    if (index < 0 || static_cast<std::size_t>(index) >= texts.formats.size())
        return {};
    return texts.formats[static_cast<std::size_t>(index)];
}

// Only the first run changes: "7 of 12" with 3 gives "3 of 12".
std::string InsertNumber(std::string_view text, int n) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto first = std::find_if(text.begin(), text.end(), isDigit);
    if (first == text.end())
        return std::string(text);
    const auto last = std::find_if_not(first, text.end(), isDigit);
    return std::string(text.begin(), first) + std::to_string(n) + std::string(last, text.end());
}

std::string GetGameTextWithNumber(int id, int n) {
    return InsertNumber(GetGameText(id), n);
}

std::string GetGameFormatStringWithNumber(int index, int n) {
    return InsertNumber(GetGameFormatString(index), n);
}
