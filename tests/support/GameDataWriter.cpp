/*
 * Builds the Amiga and DOS data files of both games in memory, working the values out from the car
 * or driver index with small formulas. The Generated functions hold those formulas, so the writers
 * and the tests that compare against them read the same numbers. MakeAmigaGameData zeroes the
 * fixed tables, appends ads and names behind them, and only then writes the car records that point
 * at the ads. The DOS builders put much the same data at other offsets, low byte first and with
 * picture numbers raised by 1000.
 */
#include "GameDataWriter.h"

#include "CarPictureWriter.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "data/GameDataFile.h"
#include "game/Part.h"
#include "game/PartTables.h"
#include "support/TextParts.h"

namespace testsupport {
namespace {

// Where the game program would have the file in memory; name pointers are addresses.
constexpr uint32_t kLoadAddress = 0x00C40000;

// High byte first, as the Amiga files store numbers: 1500 is 0x05DC and becomes 05 DC. Bits above
// the sixteenth are dropped, and the buffer must already reach at + 1, since nothing here grows
// it.
void Be16(std::vector<unsigned char>& out, std::size_t at, unsigned value) {
    out[at] = static_cast<unsigned char>((value >> 8) & 0xFF);
    out[at + 1] = static_cast<unsigned char>(value & 0xFF);
}
void Be32(std::vector<unsigned char>& out, std::size_t at, uint32_t value) {
    Be16(out, at, value >> 16);
    Be16(out, at + 2, value & 0xFFFF);
}
// The DOS order, low byte first: 2000 is 0x07D0 and becomes D0 07.
void Le16(std::vector<unsigned char>& out, std::size_t at, unsigned value) {
    out[at] = static_cast<unsigned char>(value & 0xFF);
    out[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}
// Returns where the text starts as an offset, not a pointer, because later appends may move the
// vector's storage. The closing zero is what separates one string from the next.
std::size_t AppendString(std::vector<unsigned char>& out, const std::string& text) {
    const std::size_t at = out.size();
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return at;
}

// The ad as stored: title, then its lines; the "$" line ends it.
std::vector<std::string> StoredAdLines(int game, int car) {
    // These are the strings GeneratedAdText gives in readable form: two backquotes stand there as
    // a space and a leading plus as a tab. Change both functions together, or tests that compare
    // them will fail.
    return {GeneratedAdTitle(game, car), "CLEAN``BODY, RUNS GOOD", "+NEW TIRES",
            Cat("$", std::to_string(GeneratedCarPrice(game, car)), " OR BEST OFFER")};
}
// Lines after the title: StoredAdLines returns four strings, and the title is not counted.
constexpr int kAdTextLines = 3;

// The maker of a body picture as the spec's maker bits have it.
int MakerBitsOf(int maker) {
    switch (maker) {
    case kMakerChrysler:
        return 2;
    case kMakerFord:
        return 1;
    default:
        return 0;
    }
}

// Spec part bits that vary from car to car.
struct SpecParts {
    // Each value must fit the bits its record gives it: engine, carburetor and tires run 0-2,
    // transmission 0-3, and manifold 0-4, which needs three bits.
    unsigned engine, manifold, carburetor, transmission, tires;
};
SpecParts PartsOf(int car) {
    const auto c = static_cast<unsigned>(car);
    // The different divisors make neighbouring cars differ in several parts. Car 7 gets engine 1,
    // manifold 2, carburetor 1, transmission 3 and tires 0.
    return {c % 3, c % 5, c % 3, c % 4, (c / 2) % 3};
}

// Picture layout of a 128 x 58 body: rear tire x, front tire x, driver x, y, chopped roof x,
// air scoop x, y, rear bumper y, front bumper x, y, decal x, y.
constexpr std::array<uint8_t, 12> kLayout = {22, 98, 62, 12, 40, 70, 8, 40, 116, 40, 50, 30};
// Click boxes in file order: rear bumper, roof, transmission, engine, front bumper.
constexpr std::array<std::array<uint8_t, 4>, 5> kBoxes = {{
    {0, 34, 14, 12},
    {40, 0, 44, 14},
    {52, 40, 22, 10},
    {92, 18, 30, 16},
    {114, 34, 14, 12},
}};

// Fills one 10-byte record in a buffer that is already zero, so a skipped field stays 0. Picture
// numbers are stored one higher than the picture itself, which keeps picture 0 apart from an empty
// field.
void PutSpriteRecord(std::vector<unsigned char>& out, std::size_t at, int game, int car, int body) {
    const bool king = game == 2 && body == kGeneratedKingBodyGame2;
    out[at] = static_cast<unsigned char>(king ? 0 : car % 4 + 1); // body variant
    out[at + 1] = static_cast<unsigned char>(car % 3);            // cockpit variant
    // The king is car 21 and 21 % 3 is 0, so with the early return below its whole record stays
    // zero.
    if (king) {
        return;
    }
    if (car % 2 == 1)
        Be16(out, at + 4, static_cast<unsigned>(GeneratedAirScoopPicture(game) + 1));
    // The chopped picture directly follows its body in the library, hence body + 1, and the second
    // 1 is the stored offset: body 183 has chopped picture 184, stored as 185.
    if (HasChoppedBodyPicture(body)) {
        Be16(out, at + 2, static_cast<unsigned>(body + 1 + 1));
    }
    if (HasBumperOverlayPictures(body)) {
        Be16(out, at + 6, static_cast<unsigned>(FirstBumperOverlayPicture(body) + 1));
        Be16(out, at + 8, static_cast<unsigned>(SecondBumperOverlayPicture(body) + 1));
    }
}

// Writes 12 layout bytes and 5 x 4 box bytes, so callers step by 12 and 20 per car. Entry 3, the
// driver's y, moves with car % 4 between 12 and 15, which lets a test notice a layout read for the
// wrong car.
void PutLayoutAndBoxes(std::vector<unsigned char>& out, std::size_t layoutAt, std::size_t boxesAt, int car) {
    for (std::size_t k = 0; k < kLayout.size(); ++k)
        out[layoutAt + k] = static_cast<unsigned char>(kLayout[k] + (k == 3 ? car % 4 : 0));
    for (std::size_t b = 0; b < kBoxes.size(); ++b)
        for (std::size_t k = 0; k < 4; ++k)
            out[boxesAt + 4 * b + k] = kBoxes[b][k];
}

// The three tables touch: nine words from 1832 end at 1850, nine more end at 1868. An extra entry
// in either of the first two would be overwritten by the table after it.
void PutBetTables(std::vector<unsigned char>& out) {
    constexpr std::array<unsigned, 9> kCars = {10, 20, 30, 15, 25, 35, 20, 30, 40};
    constexpr std::array<unsigned, 9> kTempers = {0, 5, 10, 5, 10, 15, 10, 15, 20};
    // Far above any draw of 0-99: every opponent takes every bet.
    constexpr std::array<unsigned, 12> kStakes = {1020, 1050, 1080, 1015, 1040, 1070,
                                                  1010, 1030, 1060, 1005, 1020, 1050};
    for (std::size_t i = 0; i < kCars.size(); ++i)
        Be16(out, 1832 + 2 * i, kCars[i]);
    for (std::size_t i = 0; i < kTempers.size(); ++i)
        Be16(out, 1850 + 2 * i, kTempers[i]);
    for (std::size_t i = 0; i < kStakes.size(); ++i)
        Be16(out, 1868 + 2 * i, kStakes[i]);
}

// The 22 records of 10 bytes fill 0 to 219, and the car specs start at 220. The last four bytes of
// each stay zero until PutDriverNames has an address for them.
void PutDrivers(std::vector<unsigned char>& out) {
    for (int d = 0; d < 22; ++d) {
        const std::size_t at = 10 * static_cast<std::size_t>(d);
        out[at] = static_cast<unsigned char>(d % 3);         // temper
        out[at + 1] = static_cast<unsigned char>(8 + d % 5); // reaction
        out[at + 2] = static_cast<unsigned char>(4 + d % 6); // aggression
        out[at + 3] = static_cast<unsigned char>(d);
        Be16(out, at + 4, static_cast<unsigned>(kGeneratedFirstFace + d + 1));
    }
}

// Appends the names at the current end of the buffer and patches each address into bytes 6 to 9 of
// its driver record. PutDrivers leaves those bytes alone, so neither overwrites the other.
void PutDriverNames(std::vector<unsigned char>& out) {
    for (int d = 0; d < 22; ++d) {
        const std::size_t name = AppendString(out, GeneratedDriverName(d));
        Be32(out, 10 * static_cast<std::size_t>(d) + 6, kLoadAddress + static_cast<uint32_t>(name));
    }
}

} // namespace

std::string GeneratedDriverName(int driver) {
    static const std::array<const char*, 22> kNames = {
        "ACE DORN",  "BIX HALLER", "CODY RAMM",  "DELL VOSS",  "EDDIE QUAY", "FLO MARTEN",
        "GUS TABOR", "HANK ULLO",  "IKE BRANDT", "JOLENE SAX", "KIP WENDEL", "LOU FARRO",
        "MAX PELL",  "NED CORWIN", "OTIS LAMB",  "PRU DANSK",  "QUINN ROLF", "RAY SOTTO",
        "SAL VANCE", "TEX MORAN",  "UMA KESSEL", "VIC STEELE"};
    // The checked access throws std::out_of_range for a driver outside 0-21 instead of reading
    // past the table.
    return kNames.at(static_cast<std::size_t>(driver));
}

// Game 2's count includes the king's car as car 21. Game 1's does not: its king has a spec at
// index 25, which MakeAmigaGameData writes separately.
int GeneratedCarCount(int game) {
    return game == 2 ? 22 : 25;
}

// Game 2's bodies lie four apart, from 179 for car 0 to 259 for car 20, which leaves numbers
// between them for pictures that belong to a body. The king's 205 is off that series, as 26 is not
// a multiple of 4.
int GeneratedCarBody(int game, int car) {
    if (game == 2)
        return car == 21 ? kGeneratedKingBodyGame2 : 179 + 4 * car;
    return kGame1BodyPictures.at(static_cast<std::size_t>(car));
}

int GeneratedCarPrice(int game, int car) {
    // A new game starts with $750 (game 2 with DOS art: $1200): the first car is within it, so
    // a new player can buy a car and race, as in the games themselves.
    if (car == 0)
        return 700;
    // From the second car on each costs 100 more, so no two cars of a game share a price: 900 to
    // 3200 in game 1, 1600 to 3600 in game 2.
    return (game == 2 ? 1500 : 800) + 100 * car;
}

// Game 1 takes the maker from the body picture so that spec and picture agree; game 2 just cycles
// through the three codes.
int GeneratedMakerBits(int game, int car) {
    return game == 2 ? car % 3 : MakerBitsOf(MakerOfBody(GeneratedCarBody(game, car)));
}

// The year repeats after 20 cars, so the number at the end keeps titles apart: car 0 is "1950
// COUPE 1" and car 20 is "1950 COUPE 21".
std::string GeneratedAdTitle(int game, int car) {
    return std::to_string(1950 + car % 20) + (game == 2 ? " ROADSTER " : " COUPE ") + std::to_string(car + 1);
}

std::string GeneratedAdText(int game, int car) {
    return "CLEAN BODY, RUNS GOOD\n\tNEW TIRES\n$" + std::to_string(GeneratedCarPrice(game, car)) +
           " OR BEST OFFER";
}

bool IsGeneratedBodyPicture(int id) {
    if (CarIndexOfBody(id) >= 0 || id == kGeneratedKingBodyGame2)
        return true;
    // The regular bodies of game 2, cars 0 to 20: 183 passes, 184 does not.
    return id >= 179 && id <= 179 + 4 * 20 && (id - 179) % 4 == 0;
}

std::vector<unsigned char> MakeAmigaGameData(int game) {
    const bool game2 = game == 2;
    const int cars = GeneratedCarCount(game);
    const std::size_t adsAt = game2 ? 2268 : 2132;
    std::vector<unsigned char> out(adsAt, 0);
    PutDrivers(out);
    PutBetTables(out);

    // Offsets from the start of the file, taken before each ad is appended. The records below turn
    // them into addresses, and game 2 also into distances from the first ad.
    std::vector<std::size_t> adOffsets;
    for (int car = 0; car < cars; ++car) {
        adOffsets.push_back(out.size());
        for (const std::string& line : StoredAdLines(game, car))
            AppendString(out, line);
    }
    PutDriverNames(out);

    for (int car = 0; car < cars; ++car) {
        const auto i = static_cast<std::size_t>(car);
        const int body = GeneratedCarBody(game, car);
        const SpecParts p = PartsOf(car);
        const unsigned value = static_cast<unsigned>(GeneratedCarPrice(game, car));
        const auto maker = static_cast<unsigned>(GeneratedMakerBits(game, car));
        const uint32_t name = kLoadAddress + static_cast<uint32_t>(adOffsets[i]);
        if (game2) {
            // Game 2's tables follow each other for 22 cars: specs of 20 bytes end at 660, sprite
            // records at 880, layouts at 1144 and boxes at 1584. Adding a car would run each table
            // into the next.
            const std::size_t at = 220 + 20 * i;
            Be16(out, at, value);
            out[at + 4] = static_cast<unsigned char>(2 + car % 5);
            Be16(out, at + 6, maker);
            // Here the manifold starts at bit 2, in game 1 at bit 3. Car 7 packs to 0x7349: 1 + 8
            // + 64 + 768 for the parts, then 4096, 8192 and 16384 for the three flags that vary
            // with i.
            Be16(out, at + 8,
                 p.engine | (p.manifold << 2) | (p.carburetor << 6) | (p.transmission << 8) |
                     (p.tires << 10) | ((i % 2) << 12) | (((i / 2) % 2) << 13) | ((i % 3) << 14));
            Be32(out, at + 10, name);
            out[at + 14] = kAdTextLines;
            Be16(out, at + 16, static_cast<unsigned>(body + 1));
            // The distance from the first ad: 0 for car 0 and 69 for car 1, the length of the
            // first ad with its four closing zeros.
            Be16(out, 1644 + 2 * i, static_cast<unsigned>(adOffsets[i] - adsAt));
            PutSpriteRecord(out, 660 + 10 * i, game, car, body);
            PutLayoutAndBoxes(out, 880 + 12 * i, 1144 + 20 * i, car);
            // The gas cap x, y: clear of the gas station's premium pump, which lies over the
            // car's rear and takes the clicks there.
            out[880 + 12 * i + 10] = 50;
            // Replaces the last two layout bytes, so it has to come after PutLayoutAndBoxes, which
            // would put the shared values back.
            out[880 + 12 * i + 11] = static_cast<unsigned char>(20 + car % 4);
        } else {
            // Game 1's tables have 26 slots each, one more than the cars for sale: specs of 14
            // bytes end at 584, sprite records at 844, layouts at 1156, boxes at 1676 and the
            // small records at 1832, where the bets begin.
            const std::size_t at = 220 + 14 * i;
            Be16(out, at, value);
            out[at + 2] = static_cast<unsigned char>(2 + car % 5);
            Be16(out, at + 4,
                 p.engine | (p.manifold << 3) | (p.carburetor << 6) | (p.transmission << 8) |
                     (p.tires << 10) | (maker << 13));
            Be32(out, at + 6, name);
            Be16(out, at + 12, static_cast<unsigned>(body + 1));
            PutSpriteRecord(out, 584 + 10 * i, game, car, body);
            PutLayoutAndBoxes(out, 844 + 12 * i, 1156 + 20 * i, car);
            const std::size_t small = 1676 + 6 * i;
            // The gas cap behind the rear wheel, clear of the gas station's pump.
            out[small] = 50;
            out[small + 1] = static_cast<unsigned char>(20 + car % 4);
            out[small + 2] = 30; // rear window
            out[small + 3] = 6;
            out[small + 4] = 70; // third point
            out[small + 5] = 6;
        }
    }
    if (!game2) {
        // The King's car: a spec with a value and parts but no body or ad of its own.
        const std::size_t at = 220 + 14 * 25;
        Be16(out, at, 9000);
        out[at + 2] = 1;
        // The highest value PartsOf gives for each part, packed as in the other specs of game 1: 2
        // + 32 + 128 + 768 + 2048 = 0x0BA2.
        Be16(out, at + 4, 2u | (4u << 3) | (2u << 6) | (3u << 8) | (2u << 10));
    }
    return out;
}

// All 25 specs and ads are written however short the list is; a car without a body just keeps zero
// picture numbers. More than 25 bodies throws.
std::vector<unsigned char> MakeDosGame1Data(const std::vector<int>& bodies) {
    if (bodies.size() > 25)
        throw std::runtime_error("generated DOS data: at most 25 cars");
    std::vector<unsigned char> out(1904, 0);
    for (std::size_t i = 0; i < 25; ++i) {
        const int car = static_cast<int>(i);
        const SpecParts p = PartsOf(car);
        const std::size_t at = 396 + 10 * i;
        Le16(out, at, static_cast<unsigned>(GeneratedCarPrice(1, car)));
        out[at + 2] = static_cast<unsigned char>(2 + car % 5);
        out[at + 4] = static_cast<unsigned char>((car % 3) | (p.tires << 4) | (p.transmission << 6));
        out[at + 5] = static_cast<unsigned char>(p.engine | (p.manifold << 3) | (p.carburetor << 6));
        // The ad's distance from the end of the tables. It must be read before this car's ad is
        // appended at the end of the loop: car 0 gets 0, car 1 gets 66.
        Le16(out, at + 6, static_cast<unsigned>(out.size() - 1904));
        const bool hasBody = i < bodies.size();
        const int body = hasBody ? bodies[i] : 0;
        if (hasBody) {
            Le16(out, at + 8, static_cast<unsigned>(body + 1000));
            const std::size_t r = 656 + 10 * i;
            Le16(out, r + 2, static_cast<unsigned>(body + 1 + 1000));
            Le16(out, r + 6, static_cast<unsigned>(body + 2 + 1000));
            Le16(out, r + 8, static_cast<unsigned>(body + 3 + 1000));
        }
        PutLayoutAndBoxes(out, 916 + 12 * i, 1228 + 20 * i, car);
        out[1748 + 6 * i] = 12;
        out[1748 + 6 * i + 1] = 22;
        out[1748 + 6 * i + 2] = 30;
        out[1748 + 6 * i + 3] = 6;
        for (const std::string& line : StoredAdLines(1, car))
            AppendString(out, line);
    }
    return out;
}

// Fills in just the pictures, layouts and boxes of the given bodies; prices, parts and ads stay
// zero. The length is fixed, so fewer bodies do not shorten the file.
std::vector<unsigned char> MakeDosGame2Data(const std::vector<int>& bodies) {
    if (bodies.size() > 22)
        throw std::runtime_error("generated DOS data: at most 22 cars");
    std::vector<unsigned char> out(kVl2DosDataBytes, 0);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const int body = bodies[i];
        // The picture number sits 16 bytes into a 20-byte record; the records start at 396 and 22
        // of them end at 836, where the sprite records begin.
        Le16(out, 412 + 20 * i, static_cast<unsigned>(body + 1000));
        const std::size_t r = 836 + 10 * i;
        Le16(out, r + 2, static_cast<unsigned>(body + 1 + 1000));
        Le16(out, r + 6, static_cast<unsigned>(body + 2 + 1000));
        Le16(out, r + 8, static_cast<unsigned>(body + 3 + 1000));
        const std::size_t layout = 1056 + 12 * i;
        for (std::size_t k = 0; k < 10; ++k)
            out[layout + k] = kLayout[k];
        out[layout + 10] = 12;
        out[layout + 11] = 22;
        for (std::size_t b = 0; b < kBoxes.size(); ++b)
            for (std::size_t k = 0; k < 4; ++k)
                out[1320 + 20 * i + 4 * b + k] = kBoxes[b][k];
    }
    return out;
}

} // namespace testsupport
