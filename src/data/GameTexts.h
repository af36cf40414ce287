#pragma once
// The running game's own texts: the message table and nine format strings of its Amiga
// executable, looked up by a text id that means the same in both games.
//
// One set for the whole program (main thread only), replaced by each load. A missing or short
// executable leaves every text empty, and callers then show nothing.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int kGameTextIds = 128;
constexpr int kGameFormatStrings = 9;

// False, with no texts, when the executable is too short for its table of messages.
bool LoadGameTexts(std::span<const unsigned char> executable, bool game2);

// The format strings (0..8) a cut executable does not give whole: each starts at or past its end,
// or finds no 0 byte before it. A zeroed text is whole (an empty one). All of them when the
// message table itself is missing: LoadGameTexts then reads none.
std::vector<int> FindCutFormatStrings(std::span<const unsigned char> executable, bool game2);

// The messages a damaged executable does not give whole: a line of theirs points at or past its
// end, or at a text with no 0 byte before it. A zeroed record is an empty message, not a lost one.
// Nothing lost when the message table itself is missing (LoadGameTexts is false). Row 0, which
// no text id looks up, is neither lost nor counted.
struct LostGameTexts {
    int lost = 0;
    int total = 0; // the messages of the running game's table that a text id looks up
};
LostGameTexts FindLostGameTexts(std::span<const unsigned char> executable, bool game2);

// What the scenes miss of a damaged executable's texts, each a phrase that follows "no " ("game
// texts", "1 of the 96 game texts", "police fine text"); nothing for an executable whose texts
// are whole.
std::vector<std::string> GameTextLosses(std::span<const unsigned char> executable, bool game2);

// The message table's walk, shared by every reader of it: `visit` gets each line of each record
// with a pointer that is not 0, as a row, a line (0 or 1) and the text's place in the file (which
// may lie past its end), and stops that record's lines by giving false. Nothing when the file is
// too short for the table.
void ForEachGameTextLine(std::span<const unsigned char> executable, bool game2,
                         const std::function<bool(int row, int line, std::uint64_t position)>& visit);

// Empty for an id outside 0..127, an id the running game has no text for, or a message that
// was not loaded. Two-line messages hold a "\n" between the lines.
std::string GetGameText(int id);
std::string GetGameTextWithNumber(int id, int n);
// Empty for an index outside 0..8 or before loading.
std::string GetGameFormatString(int index);
std::string GetGameFormatStringWithNumber(int index, int n);

// The first run of digits in `text` replaced by n ("$100 for the car", 250 -> "$250 for the
// car"); a text without digits comes back unchanged.
std::string InsertNumber(std::string_view text, int n);

// The message row of a text id in that game; 0 when the game has no such text.
int GameTextIndex(int id, bool game2);

// The bytes from `position` to the first 0 byte or the end; empty at or past the end.
std::string ReadCStringAt(std::span<const unsigned char> bytes, std::uint64_t position);
// Whether the text at `position` ends with its 0 byte inside `bytes`.
bool CStringWholeAt(std::span<const unsigned char> bytes, std::uint64_t position);
// Big-endian u32 at `position`; 0 when the four bytes are not all there.
std::uint32_t ReadU32BEAt(std::span<const unsigned char> bytes, std::uint64_t position);
