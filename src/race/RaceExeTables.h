#pragma once
// Race tables read from the games' executables: the needle lines of game 1's gauges and the
// roadside object table with the picture and rectangles of each object.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

// One gauge needle: both ends as offsets in pixels from the gauge's centre.
struct NeedleLine {
    int8_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    friend bool operator==(const NeedleLine&, const NeedleLine&) = default;
};

inline constexpr std::size_t kNeedleLines = 82;
inline constexpr std::size_t kNeedleTableOffset = 74800;

// The 82 lines of game 1's executable; empty when the file is short or the table is not what it
// should be. Nothing is logged: the start tells the executable's losses in its one line.
std::vector<NeedleLine> LoadNeedleTable(std::span<const unsigned char> exe);

inline constexpr int kRoadsideRecords = 23;
inline constexpr int kRoadsideSteps = 11;
inline constexpr std::size_t kRoadsideRecordSize = 54;
inline constexpr std::size_t kGame1RoadsideOffset = 163876;
inline constexpr std::size_t kGame2RoadsideOffset = 237244;
inline constexpr int kGame1RoadsideCount = 20;

struct RoadsideRect {
    int16_t x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const RoadsideRect&, const RoadsideRect&) = default;
};

struct RoadsideTable {
    int count = 0;
    std::array<int, kRoadsideRecords> pictureIds{}; // -1: no picture
    std::array<std::array<RoadsideRect, kRoadsideSteps>, kRoadsideRecords> rects{};
};

// At most 23 records; count 0 when the file is too short for them (not logged, as above).
RoadsideTable LoadRoadsideTable(std::span<const unsigned char> exe, std::size_t offset, int count);

// The table a game's race reads, at that game's offset and count: the start checks the
// executable with the same call, so what it finds there the race finds too.
RoadsideTable LoadGameRoadsideTable(std::span<const unsigned char> exe, bool game2);

// The picture numbers a roadside table's records name, in the table's order (records with no
// picture left out): every check of its numbers walks these.
std::vector<int> RoadsidePictureNumbers(const RoadsideTable& table);

// The records of a roadside table that name a picture outside a lib.p of `pictures` pictures:
// the race draws nothing for them.
struct RoadsidePicturesOutside {
    int named = 0;             // records that name a picture
    std::vector<int> pictures; // the numbers outside, one per such record, in the table's order
};
RoadsidePicturesOutside FindRoadsidePicturesOutside(const RoadsideTable& table, std::size_t pictures);
