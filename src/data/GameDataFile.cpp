/*
 * Decodes the games' car, driver and ad tables from Amiga data (big-endian) and DOS data
 * (little-endian) into common record types, and writes game 1's Amiga data back. The table readers
 * check the size first and return an empty vector for data that is too short, while the writing
 * side throws. Ads vary in length, so ReadClassifiedAd advances a position from which the next ad
 * can be read. DosCarDataShortfall, AmigaCarDataUnusable and FindDataFilePicturesOutside run the
 * same readers again to explain what a file lacks. The Load functions read a whole file into
 * memory before decoding it.
 */
#include "data/GameDataFile.h"

#include "data/Counted.h"
#include "data/LibPRules.h"
#include "gfx/Asset.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

using ByteSpan = std::span<const unsigned char>;

namespace {

// Every caller has checked the buffer size for the whole table first.
unsigned Be16(ByteSpan data, std::size_t pos) {
    return ReadBE16(data.data(), pos);
}
uint32_t Be32(ByteSpan data, std::size_t pos) {
    return ReadBE32(data.data(), pos);
}
// Low byte first, as the DOS tables store their words: bytes 0x34 0x12 give 0x1234. Like the
// big-endian readers it relies on the caller's size check.
unsigned Le16(ByteSpan data, std::size_t pos) {
    return data[pos] | (static_cast<unsigned>(data[pos + 1]) << 8);
}

void PutBe16(std::array<uint8_t, 14>& raw, std::size_t pos, unsigned value) {
    raw[pos] = static_cast<uint8_t>((value >> 8) & 0xFF);
    raw[pos + 1] = static_cast<uint8_t>(value & 0xFF);
}
void PutBe32(std::array<uint8_t, 14>& raw, std::size_t pos, uint32_t value) {
    PutBe16(raw, pos, value >> 16);
    PutBe16(raw, pos + 2, value & 0xFFFF);
}

// A stored picture number + 1, 0 for none.
int SpriteMinusOne(unsigned word) {
    return static_cast<int>(word) - 1;
}

ClickBox BoxAt(ByteSpan data, std::size_t pos) {
    return {data[pos], data[pos + 1], data[pos + 2], data[pos + 3]};
}

// Five boxes stored as rear bumper, roof, transmission, engine, front bumper.
void ReadClickBoxes(ByteSpan data, std::size_t pos, CarMetadata_t& record) {
    record.click_boxes[kClickRearBumper] = BoxAt(data, pos);
    record.click_boxes[kClickRoof] = BoxAt(data, pos + 4);
    record.click_boxes[kClickTransmission] = BoxAt(data, pos + 8);
    record.click_boxes[kClickEngine] = BoxAt(data, pos + 12);
    record.click_boxes[kClickFrontBumper] = BoxAt(data, pos + 16);
}

// Gas cap, rear window and third point as x, y byte pairs; the gas cap is also where the
// gas overlay goes.
void ReadSmallBoxes(ByteSpan data, std::size_t pos, CarMetadata_t& record) {
    // Only the corners are stored. The sizes, 12 by 12 for the gas cap and 24 by 24 for the other
    // two, are supplied here.
    record.gas_cap = {data[pos], data[pos + 1], 12, 12};
    record.sprite_offsets[13] = data[pos];
    record.sprite_offsets[14] = data[pos + 1];
    record.rear_window = {data[pos + 2], data[pos + 3], 24, 24};
    record.third_point = {data[pos + 4], data[pos + 5], 24, 24};
}

// For the tables where the gas cap's corner is the last byte pair of the 12-byte layout record. It
// fills the same three fields as ReadSmallBoxes, so users of the record need not know which table
// the corner came from.
void ReadGasCapFromOffsets(CarMetadata_t& record, uint8_t x, uint8_t y) {
    record.sprite_offsets[13] = x;
    record.sprite_offsets[14] = y;
    record.gas_cap = {x, y, 12, 12};
}

// Finds the NUL that ends a string starting at pos; false when the buffer ends first.
bool FindNul(ByteSpan data, std::size_t pos, std::size_t& nul) {
    if (pos >= data.size()) {
        return false;
    }
    auto it = std::find(data.begin() + static_cast<std::ptrdiff_t>(pos), data.end(), 0);
    if (it == data.end()) {
        return false;
    }
    nul = static_cast<std::size_t>(it - data.begin());
    return true;
}

std::string StringAt(ByteSpan data, std::size_t begin, std::size_t end) {
    return std::string(data.begin() + static_cast<std::ptrdiff_t>(begin),
                       data.begin() + static_cast<std::ptrdiff_t>(end));
}

// A decimal number as the games wrote it: blanks, an optional sign, digits; 0 without digits.
int ParseNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Capping at every step keeps the sum far from overflow however many digits follow, and
        // the capped value still fits an int.
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1'000'000'000LL);
    }
    return static_cast<int>(negative ? -value : value);
}

// `outside`, when given, gets the drivers whose name pointer leads outside the file: their name
// comes back empty.
std::vector<std::string> ReadNames(ByteSpan data, std::size_t firstPointerAt, std::size_t adsOffset,
                                   std::vector<int>* outside = nullptr) {
    // Name pointers are addresses in the game's memory; the first car's ad, which starts
    // the ad block, tells where the file lies there.
    const int64_t base = static_cast<int64_t>(Be32(data, firstPointerAt)) - static_cast<int64_t>(adsOffset);
    std::vector<std::string> names;
    for (int i = 0; i < kDriverCount; ++i) {
        // The pointer is the last 4 bytes of the driver's 10-byte record.
        const int64_t pointer = Be32(data, static_cast<std::size_t>(i) * 10 + 6);
        std::string name;
        const int64_t start = pointer - base;
        if (pointer >= base && start >= 0 && start < static_cast<int64_t>(data.size())) {
            // A name ends at its NUL, at the end of the data or at kMaxDriverName characters,
            // whichever comes first, so a missing NUL still yields a bounded name.
            for (auto pos = static_cast<std::size_t>(start);
                 pos < data.size() && data[pos] != 0 && name.size() < kMaxDriverName; ++pos) {
                name.push_back(static_cast<char>(data[pos]));
            }
        } else if (outside && pointer != 0) { // a zeroed pointer is "no name", not a lost one
            outside->push_back(i);
        }
        // A driver without a readable name still gets an entry, which keeps the list's index equal
        // to the driver's number.
        names.push_back(std::move(name));
    }
    return names;
}

// The ok flag tells an empty file from a failed read, since both return no bytes. Failures are
// also reported on stderr with the path.
std::vector<unsigned char> ReadWholeFile(const std::string& path, bool& ok) {
    ok = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "File error: Unable to open file " << path << std::endl;
        return {};
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::cerr << "File error: Unable to read file " << path << std::endl;
        return {};
    }
    ok = true;
    return bytes;
}

} // namespace

// ---- Car specs ----

std::vector<VlCarSpecEntry> ReadCarSpecs(ByteSpan data) {
    if (data.size() <= 583) {
        return {};
    }
    std::vector<VlCarSpecEntry> specs(kGame1SpecCount);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(220 + 14 * i), 14, specs[i].raw.begin());
    }
    return specs;
}

// Rebuilds game 2's 20-byte records in game 1's 14-byte raw layout, so that code reading raw
// serves both games. What the smaller layout has no room for goes into the entry's own exhaust,
// muffler and differential fields.
std::vector<VlCarSpecEntry> ReadVl2CarSpecs(ByteSpan data) {
    if (data.size() <= 659) {
        return {};
    }
    std::vector<VlCarSpecEntry> specs(kGame2CarCount);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const std::size_t r = 220 + 20 * i;
        const unsigned maker = Be16(data, r + 6) & 7;
        // Game 2 packs the manifold from bit 2 up, while raw keeps it from bit 3 and has the maker
        // above the tires. For example, parts 0x5649 with maker 3 splits into engine 1, manifold
        // 2, carburetor 1, transmission 2 and tires 1, which pack again as 0x3651; exhaust 1,
        // muffler 0 and differential 1 are left over for the separate fields.
        const unsigned parts = Be16(data, r + 8);
        const unsigned engine = parts & 3;
        const unsigned manifold = (parts >> 2) & 7;
        const unsigned carburetor = (parts >> 6) & 3;
        const unsigned transmission = (parts >> 8) & 3;
        const unsigned tires = (parts >> 10) & 3;
        VlCarSpecEntry& spec = specs[i];
        PutBe16(spec.raw, 0, Be16(data, r));
        spec.raw[2] = data[r + 4];
        spec.raw[3] = 0;
        PutBe16(spec.raw, 4,
                (maker << 12) | (tires << 10) | (transmission << 8) | (carburetor << 6) | (manifold << 3) |
                    engine);
        // The ad's address has to land at byte 6 and the body picture word at byte 12, where game
        // 1's records have them.
        PutBe32(spec.raw, 6, Be32(data, r + 10));
        spec.raw[10] = data[r + 14];
        spec.raw[11] = 0;
        PutBe16(spec.raw, 12, Be16(data, r + 16));
        spec.exhaust = static_cast<uint8_t>((parts >> 12) & 1);
        spec.muffler = static_cast<uint8_t>((parts >> 13) & 1);
        spec.differential = static_cast<uint8_t>((parts >> 14) & 3);
    }
    return specs;
}

// Expands the 10-byte DOS records to the 14-byte raw layout, changing the words from little-endian
// to big-endian on the way. The packed table starts at byte 396.
std::vector<VlCarSpecEntry> ReadPackedCarSpecs(ByteSpan data) {
    if (data.size() < kDosAdsOffset) {
        return {};
    }
    std::vector<VlCarSpecEntry> specs(kGame1SpecCount);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const std::size_t r = 396 + 10 * i;
        const unsigned a = data[r + 4];
        const unsigned b = data[r + 5];
        VlCarSpecEntry& spec = specs[i];
        PutBe16(spec.raw, 0, Le16(data, r));
        spec.raw[2] = data[r + 2];
        // The second byte already has raw's bit order; the first has its fields reversed. Bytes
        // 0x93 and 0x51 become 0x3651: 3 goes to the top, then 1 to bits 10 and 11, then 2 to bits
        // 8 and 9, and 0x51 stays the low byte.
        PutBe16(spec.raw, 4,
                ((a & 0xF) << 12) | (((a >> 4) & 3) << 10) | (((a >> 6) & 3) << 8) | (((b >> 6) & 3) << 6) |
                    (((b >> 3) & 7) << 3) | (b & 7));
        // The DOS record counts the ad from the start of the ad block, so adding the block's
        // offset gives a position in the file, not a memory address as in the Amiga records.
        PutBe32(spec.raw, 6, Le16(data, r + 6) + static_cast<uint32_t>(kDosAdsOffset));
        // Picture + 1000 becomes picture + 1; no picture stays 0.
        const unsigned sprite = Le16(data, r + 8);
        PutBe16(spec.raw, 12, sprite == 0 ? 0 : (sprite - 999) & 0xFFFF);
    }
    return specs;
}

// ---- Drivers ----

std::vector<VlDriverData> ReadDriverData(ByteSpan data) {
    if (data.size() <= 219) {
        return {};
    }
    std::vector<VlDriverData> drivers(kDriverCount);
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(10 * i), 10, drivers[i].raw.begin());
    }
    return drivers;
}

namespace {

// The drivers' names of either game's Amiga data file, nothing when it is too short for the car
// specs whose first ad address the names count from. `outside` as ReadNames'.
std::vector<std::string> ReadGameDriverNames(ByteSpan data, bool game2, std::vector<int>* outside = nullptr) {
    if (data.size() <= (game2 ? 659u : 583u)) {
        return {};
    }
    // Bytes 226 and 230 hold the first car's ad address: byte 6 of the first 14-byte record at
    // 220, or byte 10 of game 2's first 20-byte record.
    return ReadNames(data, game2 ? 230 : 226, game2 ? kGame2AdsOffset : kGame1AdsOffset, outside);
}

} // namespace

std::vector<std::string> ReadDriverNames(ByteSpan data) {
    return ReadGameDriverNames(data, false);
}

std::vector<std::string> ReadVl2DriverNames(ByteSpan data) {
    return ReadGameDriverNames(data, true);
}

// ---- Sprite references ----

std::vector<CarSpriteRefs> ReadCarSpriteRefs(ByteSpan data, GameId game) {
    const bool game2 = game == kGame2;
    const std::size_t base = game2 ? 660 : 584;
    const std::size_t count = game2 ? kGame2CarCount : kGame1SpecCount;
    const std::size_t specSize = game2 ? 20 : 14;
    const std::size_t bodyAt = game2 ? 16 : 12;
    if (data.size() < base + 10 * count || data.size() < 220 + specSize * count) {
        return {};
    }
    std::vector<CarSpriteRefs> refs(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t r = base + 10 * i;
        CarSpriteRefs& ref = refs[i];
        ref.interior_style = data[r + 1];
        ref.body_style = data[r];
        ref.body = SpriteMinusOne(Be16(data, 220 + specSize * i + bodyAt));
        ref.chopped_body = SpriteMinusOne(Be16(data, r + 2));
        ref.air_scoop = SpriteMinusOne(Be16(data, r + 4));
        ref.rear_bumper = SpriteMinusOne(Be16(data, r + 6));
        ref.front_bumper = SpriteMinusOne(Be16(data, r + 8));
    }
    return refs;
}

// DOS words hold the picture number plus 1000, with 0 for none: 1000 is picture 0, 1005 is picture
// 5 and 0 gives -1, the same "none" that SpriteMinusOne returns for the Amiga tables.
int SpriteIdOf(unsigned word) {
    return word == 0 ? -1 : static_cast<int>(word) - 1000;
}

namespace {

// The body word sits in the spec table, which has its own stride, and the other four in 10-byte
// records from recordBase. The first two bytes of those records are not read, so the style fields
// keep their defaults. The caller has to check that both tables fit.
std::vector<CarSpriteRefs> ReadDosSpriteRefs(ByteSpan data, std::size_t count, std::size_t bodyBase,
                                             std::size_t bodyStride, std::size_t recordBase) {
    std::vector<CarSpriteRefs> refs(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t r = recordBase + 10 * i;
        CarSpriteRefs& ref = refs[i];
        ref.body = SpriteIdOf(Le16(data, bodyBase + bodyStride * i));
        ref.chopped_body = SpriteIdOf(Le16(data, r + 2));
        ref.air_scoop = SpriteIdOf(Le16(data, r + 4));
        ref.rear_bumper = SpriteIdOf(Le16(data, r + 6));
        ref.front_bumper = SpriteIdOf(Le16(data, r + 8));
    }
    return refs;
}

} // namespace

std::vector<CarSpriteRefs> ReadExtraSpriteRefs(ByteSpan data) {
    if (data.size() < kDosAdsOffset) {
        return {};
    }
    // Byte 404 is the picture word at the end of the first 10-byte spec record, the same word
    // ReadPackedCarSpecs converts. The part records begin at 656, after the specs.
    return ReadDosSpriteRefs(data, kGame1SpecCount, 396 + 8, 10, 656);
}

std::vector<CarSpriteRefs> ReadVl2ExtraSpriteRefs(ByteSpan data) {
    if (data.size() <= 1759) {
        return {};
    }
    // Game 2's spec records are 20 bytes from byte 396, with the body word 16 bytes in, hence 412.
    // The part records begin at 836, where the specs end.
    return ReadDosSpriteRefs(data, kGame2CarCount, 412, 20, 836);
}

// ---- Layouts, click boxes and ads ----

std::vector<CarMetadata_t> ReadCarMetadata(ByteSpan data) {
    if (data.size() < kGame1AdsOffset) {
        return {};
    }
    std::vector<CarMetadata_t> records(kGame1CarCount);
    std::size_t pos = kGame1AdsOffset;
    for (std::size_t i = 0; i < records.size(); ++i) {
        CarMetadata_t& record = records[i];
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(844 + 12 * i), 12,
                    record.sprite_offsets.begin());
        // Byte 588 is the air scoop word, 4 bytes into the first 10-byte picture record at 584.
        record.air_scoop_sprite = SpriteMinusOne(Be16(data, 588 + 10 * i));
        if (!ReadClassifiedAd(data, pos, 0, record.ad)) {
            return {};
        }
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        ReadClickBoxes(data, 1156 + 20 * i, records[i]);
        // Also sets sprite_offsets 13 and 14, which lie beyond the 12 bytes copied above and so
        // are not overwritten by them.
        ReadSmallBoxes(data, 1676 + 6 * i, records[i]);
    }
    return records;
}

// Reads game 2's Amiga cars. Ads are found through a table of offsets, so a car whose ad is
// missing or broken merely has an empty ad, and the result is empty only when the data ends before
// the ad block.
std::vector<CarMetadata_t> ReadVl2CarMetadata(ByteSpan data) {
    if (data.size() < kGame2AdsOffset) {
        return {};
    }
    std::vector<CarMetadata_t> records(kGame2CarCount);
    for (std::size_t i = 0; i < records.size(); ++i) {
        CarMetadata_t& record = records[i];
        const std::size_t r = 880 + 12 * i;
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(r), 12, record.sprite_offsets.begin());
        // The last two of the 12 bytes just copied are the gas cap's corner as well.
        ReadGasCapFromOffsets(record, data[r + 10], data[r + 11]);
        record.air_scoop_sprite = SpriteMinusOne(Be16(data, 664 + 10 * i));
        ReadClickBoxes(data, 1144 + 20 * i, record);
        const std::size_t spec = 220 + 20 * i;
        // A zero first word in the spec marks a slot without an ad to look up; its layout and
        // boxes are kept all the same.
        if (Be16(data, spec) == 0) {
            continue;
        }
        // Offsets count from the start of the ad block. The spec's byte 14 limits how many lines
        // are read after the title, and 0 there means no limit.
        std::size_t pos = kGame2AdsOffset + Be16(data, 1644 + 2 * i);
        if (pos < data.size() && !ReadClassifiedAd(data, pos, data[spec + 14], record.ad)) {
            FreeClassifiedAd(record.ad);
        }
    }
    return records;
}

// Reads game 1's DOS cars. Each spec record has its ad's offset at byte 6, hence 402, so the ads
// may lie in any order. One ad that starts or runs past the end still empties the whole result,
// and DosCarDataShortfall depends on that to notice it.
std::vector<CarMetadata_t> ReadCarRecords(ByteSpan data) {
    if (data.size() < kDosAdsOffset) {
        return {};
    }
    std::vector<CarMetadata_t> records(kGame1CarCount);
    for (std::size_t i = 0; i < records.size(); ++i) {
        CarMetadata_t& record = records[i];
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(916 + 12 * i), 12,
                    record.sprite_offsets.begin());
        ReadClickBoxes(data, 1228 + 20 * i, record);
        ReadSmallBoxes(data, 1748 + 6 * i, record);
        std::size_t pos = kDosAdsOffset + Le16(data, 402 + 10 * i);
        if (pos >= data.size() || !ReadClassifiedAd(data, pos, 0, record.ad)) {
            return {};
        }
    }
    return records;
}

// Returns the reason why DOS data cannot be used, or an empty string when it can. Game 2 is judged
// by size alone; game 1 is also read in full, as its ads can run past the end of data that holds
// all the fixed tables.
std::string DosCarDataShortfall(ByteSpan data, GameId game) {
    const std::size_t need = game == kGame2 ? kVl2DosDataBytes : kDosAdsOffset;
    const std::string size = Counted(data.size(), "byte", "bytes");
    if (data.size() < need)
        return std::string(game != kGame2 ? "it is too short for the cars' records ("
                           : data.size() < kVl2DosCarRecordBytes
                               ? "it is too short for the cars' records and race pictures ("
                               : "it is too short for the race pictures (") +
               size + ", " + std::to_string(need) + " needed)";
    if (game == kGame2 || !ReadCarRecords(data).empty())
        return {};
    // Each car's ad starts where its record says; one of them starts past the end, or runs to it.
    std::size_t last = 0;
    // The furthest start is enough to tell the two cases apart: if even that one lies inside the
    // data, the failure was an ad without its ending.
    for (std::size_t i = 0; i < kGame1CarCount; ++i)
        last = std::max<std::size_t>(last, kDosAdsOffset + Le16(data, 402 + 10 * i));
    if (last >= data.size())
        return "it is too short for the cars' ads (" + size + ", an ad starts at byte " +
               std::to_string(last) + ")";
    return "it is too short for the cars' ads (" + size + ", an ad runs past its end)";
}

// Returns the reason why Amiga data cannot be used, or an empty string. The checks go from the
// fixed tables to the ads and then the pictures, so the message names the earliest shortage. A
// single car whose body picture is within lib.p's count is enough to accept the file; smaller
// losses are left to FindDataFilePicturesOutside.
std::string AmigaCarDataUnusable(ByteSpan data, GameId game, std::size_t pictures) {
    const bool game2 = game == kGame2;
    const std::string size = Counted(data.size(), "byte", "bytes");
    const std::vector<CarSpriteRefs> refs = ReadCarSpriteRefs(data, game);
    const std::vector<VlCarSpecEntry> specs = game2 ? ReadVl2CarSpecs(data) : ReadCarSpecs(data);
    // 844 and 880 are where the 10-byte picture records end, which is further than the specs
    // reach.
    if (specs.empty() || refs.empty())
        return "it is too short for the cars' records (" + size + ", " + std::to_string(game2 ? 880 : 844) +
               " needed)";
    const std::size_t adsAt = game2 ? kGame2AdsOffset : kGame1AdsOffset;
    if (data.size() < adsAt)
        return "it is too short for the cars' ads (" + size + ", " + std::to_string(adsAt) + " needed)";
    const std::vector<CarMetadata_t> records = game2 ? ReadVl2CarMetadata(data) : ReadCarMetadata(data);
    // Can happen for game 1 only: the size was checked above, and game 2's reader drops a broken
    // ad without dropping the cars.
    if (records.empty())
        return "a car's ad runs past its end (" + size + ")";
    int named = 0;
    int first = -1; // the first car that names a picture lib.p does not hold
    for (std::size_t car = 0; car < records.size() && car < refs.size(); ++car) {
        if (car < specs.size() && !specs[car].HasModel())
            continue;
        ++named;
        const int body = refs[car].body;
        if (body >= 0 && static_cast<std::size_t>(body) < pictures)
            return {};
        // A car naming no body picture counts as named but not as the first offender, so first
        // staying at -1 means that no car names one at all.
        if (body >= 0 && first < 0)
            first = static_cast<int>(car);
    }
    if (named == 0)
        return "it names no car";
    if (first < 0)
        return "none of its " + std::to_string(named) + " cars names a body picture";
    return "none of its " + std::to_string(named) + " cars has its body picture in the " +
           std::to_string(pictures) + "-picture lib.p (the first: car " + std::to_string(first) +
           ", picture " + std::to_string(refs[static_cast<std::size_t>(first)].body) + ")";
}

// Builds one clause for each kind of finding and joins them with ", and "; with nothing found the
// text is empty. One driver of 22 gives "1 of its 22 drivers names a face picture outside the
// 300-picture lib.p (the first: driver 4, picture 512)".
std::string DataFilePicturesOutside::Reason(std::size_t pictures) const {
    const std::string outside = " outside the " + std::to_string(pictures) + "-picture lib.p";
    std::vector<std::string> parts;
    if (drivers > 0)
        parts.push_back(std::to_string(drivers) + " of its " + std::to_string(driversRead) +
                        (drivers == 1 ? " drivers names" : " drivers name") + " a face picture" + outside +
                        " (the first: driver " + std::to_string(firstDriver) + ", picture " +
                        std::to_string(firstFace) + ")");
    if (facesOfWrongKind > 0)
        parts.push_back(std::to_string(facesOfWrongKind) + " of its " + std::to_string(driversRead) +
                        (facesOfWrongKind == 1 ? " drivers names" : " drivers name") +
                        " a face picture lib.p holds as another kind (the first: driver " +
                        std::to_string(firstWrongDriver) + ", picture " + std::to_string(firstWrongFace) +
                        ")");
    if (names > 0)
        parts.push_back(std::to_string(names) + " of its " + std::to_string(namesRead) +
                        (names == 1 ? " drivers' name points" : " drivers' names point") +
                        " outside the file (the first: driver " + std::to_string(firstName) + ")");
    if (cars > 0)
        parts.push_back(std::to_string(cars) + " of its " + std::to_string(carsKept) +
                        (cars == 1 ? " cars names" : " cars name") +
                        " a chopped body, air scoop or bumper picture" + outside + " (the first: car " +
                        std::to_string(firstCar) + ", picture " + std::to_string(firstPart) + ")");
    if (carsOfWrongKind > 0)
        parts.push_back(std::to_string(carsOfWrongKind) + " of its " + std::to_string(carsKept) +
                        (carsOfWrongKind == 1 ? " cars names" : " cars name") +
                        " a body, chopped body, air scoop or bumper picture lib.p holds as another kind "
                        "(the first: car " +
                        std::to_string(firstWrongCar) + ", picture " + std::to_string(firstWrongPart) + ")");
    std::string reason;
    for (const std::string& part : parts)
        reason += (reason.empty() ? "" : ", and ") + part;
    return reason;
}

// Says what will be missing, where Reason says why. The two face counts can be added because a
// driver is counted in one or the other. For cars the sum could count a car twice, so
// carsLosingPictures is used, which counts it once.
std::vector<std::string> DataFilePicturesOutside::Losses() const {
    std::vector<std::string> losses;
    if (drivers + facesOfWrongKind > 0)
        losses.push_back("faces of " + Counted(drivers + facesOfWrongKind, "driver", "drivers"));
    if (names > 0)
        losses.push_back("names of " + Counted(names, "driver", "drivers"));
    if (carsLosingPictures > 0)
        losses.push_back(std::string(bodyOfWrongKind ? "body, " : "") +
                         "chopped body, air scoop or bumper pictures of " +
                         Counted(carsLosingPictures, "car", "cars"));
    return losses;
}

// Collects the references in an Amiga data file that lib.p or the file itself cannot satisfy:
// faces, name pointers and, with carParts, the pictures of the cars that can be shown. Without
// carParts the kind of the face pictures is not checked either. The first case of each finding is
// kept for Reason's examples.
DataFilePicturesOutside FindDataFilePicturesOutside(ByteSpan data, GameId game, std::size_t pictures,
                                                    bool carParts) {
    DataFilePicturesOutside found;
    // Records a picture at or past lib.p's count, once however often it is named, and tells
    // whether it was one. A negative number means "no picture" and is not a finding.
    const auto outside = [&](int picture) {
        if (picture < 0 || static_cast<std::size_t>(picture) < pictures)
            return false;
        if (std::find(found.numbers.begin(), found.numbers.end(), picture) == found.numbers.end())
            found.numbers.push_back(picture);
        return true;
    };
    const std::vector<VlDriverData> drivers = ReadDriverData(data);
    found.driversRead = static_cast<int>(drivers.size());
    for (std::size_t d = 0; d < drivers.size(); ++d) {
        const int face = drivers[d].FacePictureId();
        // The diner asks for a face as a plain picture: one lib.p holds as another kind finds nothing.
        if (carParts && face >= 0 && static_cast<std::size_t>(face) < pictures &&
            LibPAssetKind(1, face, game) != kAssetPlain) {
            if (std::find(found.wrongKind.begin(), found.wrongKind.end(), face) == found.wrongKind.end())
                found.wrongKind.push_back(face);
            // The count is tested before it goes up, so only the first such driver is stored. The
            // same pattern is used for the other firsts below.
            if (found.facesOfWrongKind++ == 0) {
                found.firstWrongDriver = static_cast<int>(d);
                found.firstWrongFace = face;
            }
            continue;
        }
        if (!outside(face))
            continue;
        if (found.drivers++ == 0) {
            found.firstDriver = static_cast<int>(d);
            found.firstFace = face;
        }
    }
    const bool game2 = game == kGame2;
    std::vector<int> names;
    // An empty list means the data is too short to place the names, and then nothing is said about
    // them. Otherwise the pointer argument has gathered the drivers whose pointers lead outside.
    if (!ReadGameDriverNames(data, game2, &names).empty()) {
        found.namesRead = kDriverCount;
        found.names = static_cast<int>(names.size());
        if (!names.empty())
            found.firstName = names.front();
    }
    if (!carParts)
        return found;
    const std::vector<VlCarSpecEntry> specs = game2 ? ReadVl2CarSpecs(data) : ReadCarSpecs(data);
    const std::vector<CarSpriteRefs> refs = ReadCarSpriteRefs(data, game);
    // Data the car readers reject has no cars to report on, so the driver findings are returned
    // alone.
    if (specs.empty() || refs.empty() || (game2 ? ReadVl2CarMetadata(data) : ReadCarMetadata(data)).empty())
        return found;
    // Game 1 has more spec and picture records than cars with layouts and ads, so the surplus is
    // left out.
    const std::size_t cars = std::min<std::size_t>(refs.size(), game2 ? kGame2CarCount : kGame1CarCount);
    for (std::size_t car = 0; car < cars; ++car) {
        const CarSpriteRefs& ref = refs[car];
        // A car without a model or without a body picture inside lib.p is skipped and not counted
        // in carsKept, so the totals in Reason speak only of the remaining cars.
        if ((car < specs.size() && !specs[car].HasModel()) || ref.body < 0 ||
            static_cast<std::size_t>(ref.body) >= pictures)
            continue;
        ++found.carsKept;
        int first = -1;
        // The call to outside comes first in the condition because it also records the number;
        // testing first < 0 before it would lose every bad part after the car's first.
        for (const int part : {ref.chopped_body, ref.air_scoop, ref.rear_bumper, ref.front_bumper})
            if (outside(part) && first < 0)
                first = part;
        // The cars are drawn as plain pictures: one lib.p holds as another kind would be drawn in
        // their place as that picture, and is left undrawn instead.
        int firstWrong = -1;
        for (const int picture :
             {ref.body, ref.chopped_body, ref.air_scoop, ref.rear_bumper, ref.front_bumper}) {
            // Pictures outside lib.p were dealt with in the loop above, and only those inside it
            // have a kind to ask for.
            if (picture < 0 || static_cast<std::size_t>(picture) >= pictures ||
                LibPAssetKind(1, picture, game) == kAssetPlain)
                continue;
            if (std::find(found.wrongKind.begin(), found.wrongKind.end(), picture) == found.wrongKind.end())
                found.wrongKind.push_back(picture);
            found.bodyOfWrongKind = found.bodyOfWrongKind || picture == ref.body;
            if (firstWrong < 0)
                firstWrong = picture;
        }
        // A car with both kinds of trouble appears in cars and in carsOfWrongKind, but is counted
        // once here.
        if (first >= 0 || firstWrong >= 0)
            ++found.carsLosingPictures;
        if (firstWrong >= 0 && found.carsOfWrongKind++ == 0) {
            found.firstWrongCar = static_cast<int>(car);
            found.firstWrongPart = firstWrong;
        }
        if (first >= 0 && found.cars++ == 0) {
            found.firstCar = static_cast<int>(car);
            found.firstPart = first;
        }
    }
    return found;
}

// Reads the layouts and boxes of game 2's DOS cars, leaving the ads and the air scoop picture at
// their defaults. Only 10 layout bytes are copied, as the last two of the 12 go to the gas cap
// alone.
std::vector<CarMetadata_t> ReadVl2CarRecords(ByteSpan data) {
    if (data.size() < kVl2DosCarRecordBytes) {
        return {};
    }
    std::vector<CarMetadata_t> records(kGame2CarCount);
    for (std::size_t i = 0; i < records.size(); ++i) {
        CarMetadata_t& record = records[i];
        const std::size_t r = 1056 + 12 * i;
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(r), 10, record.sprite_offsets.begin());
        ReadGasCapFromOffsets(record, data[r + 10], data[r + 11]);
        ReadClickBoxes(data, 1320 + 20 * i, record);
    }
    return records;
}

// Reads the ads held in the game's program file, 40 or 64 of them one after another from a fixed
// position. As each start depends on the ad before, one unterminated ad empties the whole list.
std::vector<ClassifiedAd> ReadClassifiedAds(ByteSpan exe, GameId game) {
    const bool game2 = game == kGame2;
    const std::size_t start = game2 ? 57748 : 42190;
    const int count = game2 ? 64 : 40;
    if (exe.size() < start) {
        return {};
    }
    std::vector<ClassifiedAd> ads(static_cast<std::size_t>(count));
    std::size_t pos = start;
    for (ClassifiedAd& ad : ads) {
        if (!ReadClassifiedAd(exe, pos, 0, ad)) {
            return {};
        }
    }
    return ads;
}

// Reads a title and its lines, all NUL-terminated. The ad ends at an empty line, after the first
// line with a '$', or after lineLimit lines if that is above 0. On success pos is moved past the
// last string read; on failure neither pos nor ad is changed, because the work is done on copies.
bool ReadClassifiedAd(ByteSpan data, std::size_t& pos, int lineLimit, ClassifiedAd& ad) {
    std::size_t p = pos;
    std::size_t nul = 0;
    if (!FindNul(data, p, nul)) {
        return false;
    }
    ClassifiedAd result;
    const std::string rawTitle = StringAt(data, p, nul);
    // A title that opens with a year, such as "1957 coupe", gives 1957; one without leading digits
    // gives 0.
    result.title_number = ParseNumber(rawTitle.substr(0, 4));
    result.title = UnescapeAdText(rawTitle);
    p = nul + 1;
    for (int lines = 0; lineLimit <= 0 || lines < lineLimit; ++lines) {
        if (!FindNul(data, p, nul)) {
            return false;
        }
        const std::string raw = StringAt(data, p, nul);
        p = nul + 1;
        if (raw.empty()) {
            break;
        }
        // The '+' that marks an indented line has to be looked for in the raw text, since
        // UnescapeAdText removes it. It comes back as a tab, which WriteCarMetadata turns into '+'
        // again.
        const bool indented = raw[0] == '+';
        const std::string line = UnescapeAdText(raw);
        // Counts the newline and tab that would be added too. A line that would pass kMaxAdText is
        // left out whole, but it is still searched for a price, so the ad ends at the right place.
        const std::size_t grown =
            line.size() + (result.text.empty() ? 0 : 1) + (indented ? 1 : 0) + result.text.size();
        if (grown <= kMaxAdText) {
            if (!result.text.empty()) {
                result.text += '\n';
            }
            if (indented) {
                result.text += '\t';
            }
            result.text += line;
        }
        const std::size_t dollar = line.find('$');
        if (dollar != std::string::npos) {
            // The first '$' gives the amount: "asking $450 firm" yields 450. No empty line follows
            // a priced ad, so reading must stop here or it would run into the next title.
            result.amount = ParseNumber(line.substr(dollar + 1));
            break;
        }
    }
    ad = std::move(result);
    pos = p;
    return true;
}

void FreeClassifiedAd(ClassifiedAd& ad) {
    ad = ClassifiedAd{};
}

// Each pair of backquotes stands for one blank and a leading '+' is dropped: "+``red````paint"
// becomes " red  paint". A single backquote is kept.
std::string UnescapeAdText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '`' && i + 1 < text.size() && text[i + 1] == '`') {
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    if (!out.empty() && out[0] == '+') {
        out.erase(0, 1);
    }
    return out;
}

// Two NULs in a row give an empty string, so positions in the list match the table. Text after the
// last NUL is dropped, and an end past the data is cut back to its size.
std::vector<std::string> ReadCStringList(ByteSpan data, std::size_t begin, std::size_t end) {
    std::vector<std::string> strings;
    end = std::min(end, data.size());
    std::size_t start = begin;
    for (std::size_t pos = begin; pos < end; ++pos) {
        if (data[pos] == 0) {
            strings.push_back(StringAt(data, start, pos));
            start = pos + 1;
        }
    }
    return strings;
}

// ---- Writing game 1's data file ----

void CheckCarMetadataSize(std::size_t size) {
    if (size < kGame1AdsOffset) {
        throw std::runtime_error("VL_data is too small for known car metadata blocks.");
    }
}

// Finds the byte after the last car's ad by the same ending rules as ReadClassifiedAd without a
// line limit; the two must agree, or WriteCarMetadata would cut the data at the wrong place.
// Unlike that reader it throws, with a message for each way the block can be broken.
std::size_t FindClassifiedsEnd(ByteSpan data) {
    if (data.size() <= kGame1AdsOffset) {
        throw std::runtime_error("VL_data is too small for classifieds block.");
    }
    std::size_t pos = kGame1AdsOffset;
    std::size_t nul = 0;
    for (int car = 0; car < kGame1CarCount; ++car) {
        if (pos >= data.size()) {
            throw std::runtime_error("Classifieds block ended before all car entries.");
        }
        if (!FindNul(data, pos, nul)) {
            throw std::runtime_error("Classified car name is missing a terminator.");
        }
        pos = nul + 1;
        for (;;) {
            if (pos >= data.size()) {
                throw std::runtime_error("Classified ad text is missing a terminator.");
            }
            if (!FindNul(data, pos, nul)) {
                throw std::runtime_error("Classified ad line is missing a terminator.");
            }
            // Searching the raw bytes is enough, as unescaping neither adds nor removes a '$'.
            const bool empty = nul == pos;
            const bool price = std::find(data.begin() + static_cast<std::ptrdiff_t>(pos),
                                         data.begin() + static_cast<std::ptrdiff_t>(nul),
                                         '$') != data.begin() + static_cast<std::ptrdiff_t>(nul);
            pos = nul + 1;
            if (empty || price) {
                break;
            }
        }
    }
    return pos;
}

void CheckByteRange(int value, const std::string& name, int car) {
    if (value < 0 || value > 255) {
        throw std::runtime_error(name + " for car " + std::to_string(car) + " must be between 0 and 255.");
    }
}

namespace {

// The coordinates must each fit the one byte they are stored in. All four are checked before the
// first is written, and a bad one throws with the car's number.
void PutBox(std::vector<unsigned char>& out, std::size_t pos, const ClickBox& box, int car) {
    CheckByteRange(box.x, "click x", car);
    CheckByteRange(box.y, "click y", car);
    CheckByteRange(box.width, "click width", car);
    CheckByteRange(box.height, "click height", car);
    out[pos] = static_cast<unsigned char>(box.x);
    out[pos + 1] = static_cast<unsigned char>(box.y);
    out[pos + 2] = static_cast<unsigned char>(box.width);
    out[pos + 3] = static_cast<unsigned char>(box.height);
}

void AppendString(std::vector<unsigned char>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

} // namespace

// Returns a new copy of the data: the part before the ads with the layouts and boxes patched in,
// then ads built from the records, then what followed the old ads. The input is not touched, so a
// throw leaves the caller's data as it was. The other tables, including the air scoop picture
// numbers, are carried over unchanged.
std::vector<unsigned char> WriteCarMetadata(ByteSpan data, const std::vector<CarMetadata_t>& records) {
    if (records.size() != kGame1CarCount) {
        throw std::runtime_error("Expected 25 car metadata entries.");
    }
    CheckCarMetadataSize(data.size());
    // Must be measured on the old data, because the new ads can differ in length.
    const std::size_t adsEnd = FindClassifiedsEnd(data);
    std::vector<unsigned char> out(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(kGame1AdsOffset));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CarMetadata_t& record = records[i];
        const int car = static_cast<int>(i);
        std::copy_n(record.sprite_offsets.begin(), 12,
                    out.begin() + static_cast<std::ptrdiff_t>(844 + 12 * i));
        const std::size_t boxes = 1156 + 20 * i;
        PutBox(out, boxes, record.click_boxes[kClickRearBumper], car);
        PutBox(out, boxes + 4, record.click_boxes[kClickRoof], car);
        PutBox(out, boxes + 8, record.click_boxes[kClickTransmission], car);
        PutBox(out, boxes + 12, record.click_boxes[kClickEngine], car);
        PutBox(out, boxes + 16, record.click_boxes[kClickFrontBumper], car);
        // The gas cap is written from gas_cap, not from sprite_offsets 13 and 14, so an edit has
        // to reach gas_cap to be stored. Its size and the rear window's have no place in the file.
        CheckByteRange(record.gas_cap.x, "gas cap click x", car);
        CheckByteRange(record.gas_cap.y, "gas cap click y", car);
        CheckByteRange(record.rear_window.x, "rear window click x", car);
        CheckByteRange(record.rear_window.y, "rear window click y", car);
        // Of the 6 bytes per car the last two, the third point, keep their old values.
        const std::size_t small = 1676 + 6 * i;
        out[small] = static_cast<unsigned char>(record.gas_cap.x);
        out[small + 1] = static_cast<unsigned char>(record.gas_cap.y);
        out[small + 2] = static_cast<unsigned char>(record.rear_window.x);
        out[small + 3] = static_cast<unsigned char>(record.rear_window.y);
    }
    for (const CarMetadata_t& record : records) {
        AppendString(out, record.ad.title);
        bool priced = false;
        std::size_t start = 0;
        const std::string& text = record.ad.text;
        // Undoes ReadClassifiedAd's joining: "\tNew tires\n$300" is stored as "+New tires" and
        // "$300". A text that ends in a newline makes one more pass with start equal to its size,
        // which stores the empty last line as a blank.
        while (!text.empty() && start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line[0] == '\t') {
                line[0] = '+';
            }
            // An empty line would end the ad early; a blank keeps the line.
            AppendString(out, line.empty() ? std::string(" ") : line);
            // Readers end the ad at its price, so any line written after it would be taken for the
            // next car's title.
            if (line.find('$') != std::string::npos) {
                priced = true;
                break;
            }
            start = end + 1;
        }
        // Without a price only an empty string ends the ad. An ad with no text gets one too.
        if (!priced) {
            AppendString(out, "");
        }
    }
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(adsEnd), data.end());
    return out;
}

// ---- Whole files ----

std::vector<CarMetadata_t> LoadCarMetadataFile(const std::string& path) {
    bool ok = false;
    std::vector<unsigned char> bytes = ReadWholeFile(path, ok);
    return ok ? ReadCarMetadata(bytes) : std::vector<CarMetadata_t>{};
}

BitmapLibrary LoadLibPFile(const std::string& path) {
    bool ok = false;
    std::vector<unsigned char> bytes = ReadWholeFile(path, ok);
    if (!ok) {
        return {};
    }
    // ReadBitmapLibrary's exceptions are turned into a message with the path and an empty library,
    // so callers test the result instead of catching.
    try {
        return ReadBitmapLibrary(bytes);
    } catch (const std::exception& e) {
        std::cerr << "File error: " << e.what() << " in " << path << std::endl;
        return {};
    }
}

// Reads and indexes the whole library again on each call, so it suits single pictures better than
// loops. An index outside the library returns no bytes and no message, while a decoding error is
// reported on stderr.
std::vector<unsigned char> LoadLibPPicture(const std::string& path, int index) {
    bool ok = false;
    std::vector<unsigned char> bytes = ReadWholeFile(path, ok);
    if (!ok) {
        return {};
    }
    try {
        BitmapLibrary library = ReadBitmapLibrary(bytes);
        if (index < 0 || static_cast<std::size_t>(index) >= library.entries.size()) {
            return {};
        }
        return DecodeLibPEntry(bytes, library.entries[static_cast<std::size_t>(index)], library.count);
    } catch (const std::exception& e) {
        std::cerr << "File error: " << e.what() << " in " << path << std::endl;
        return {};
    }
}
