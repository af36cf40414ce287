/*
 * Runs the game data readers and the metadata writer over files that the test support code
 * generates in memory, then cuts or patches those bytes to reach the edge cases. Expected values
 * come from the same generators, so a reader is compared with what was put in. Readers answer
 * unusable input with an empty list or an empty entry, while the writer and the search for the end
 * of the ads throw a runtime_error with an exact message. The loaders that take a path are tried
 * with real files in a temporary folder.
 */
#include "data/GameDataFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "support/CarPictureWriter.h"
#include "support/GameDataWriter.h"
#include "support/TempDir.h"
#include "support/TextParts.h"

namespace {

using Buffer = std::vector<unsigned char>;
using testsupport::GeneratedAdText;
using testsupport::GeneratedAdTitle;
using testsupport::GeneratedCarBody;
using testsupport::GeneratedCarPrice;
using testsupport::MakeAmigaGameData;

// NUL-terminated strings one after another; a trailing "~" piece is left unterminated.
Buffer Strings(const std::vector<std::string>& parts) {
    Buffer out;
    for (const std::string& part : parts) {
        // An empty piece adds a lone NUL, which is how the tables below write the end of an ad. A
        // piece starting with "~" loses that mark and gets no NUL.
        if (part.starts_with("~")) {
            out.insert(out.end(), part.begin() + 1, part.end());
            continue;
        }
        out.insert(out.end(), part.begin(), part.end());
        out.push_back(0);
    }
    return out;
}

// Size must not exceed data.size(). The result is a copy, so the whole file stays usable for the
// next cut.
Buffer Truncated(const Buffer& data, std::size_t size) {
    return Buffer(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
}

TEST(GameDataFileTest, AdGrammar) {
    // With limit 0 the lines are not limited. An ad ends at an empty string, after a line
    // containing a dollar sign, or once the limit is reached. Example: "T", "A", "+B" and "C $450"
    // take 2 + 2 + 3 + 7 = 14 bytes, so pos ends at 14 and "NEXT" is left for the following read.
    struct Case {
        const char* name;
        std::vector<std::string> parts;
        int limit;
        bool ok;
        int titleNumber;
        std::string title;
        std::string text;
        int amount;
        std::size_t end; // position after the ad
    };
    const std::string longLine(2047, 'x');
    const std::string tooLong(2048, 'y');
    // Digits stop at the first other character, so "$1,200" gives the amount 1. A pair of
    // backquotes becomes one blank and a single one stays; a leading plus becomes a tab in the
    // text and vanishes in the title. A line that would take the text past 2047 characters is
    // dropped whole, yet its price still counts and pos still moves past it.
    const Case cases[] = {
        {"year title", {"1957 BEL AIR", "RUNS", ""}, 0, true, 1957, "1957 BEL AIR", "RUNS", 0, 19},
        {"letters first", {"CHEVY 1957", "RUNS", ""}, 0, true, 0, "CHEVY 1957", "RUNS", 0, 17},
        {"blanks and short", {" 42", ""}, 0, true, 42, " 42", "", 0, 5},
        {"only the first four count", {"12345", ""}, 0, true, 1234, "12345", "", 0, 7},
        {"price line ends the ad",
         {"T", "A", "+B", "C $450", "NEXT"},
         0,
         true,
         0,
         "T",
         "A\n\tB\nC $450",
         450,
         14},
        {"amount after the first dollar", {"T", "$1,200 OR $5"}, 0, true, 0, "T", "$1,200 OR $5", 1, 15},
        {"backquote pairs", {"A``B", "X````Y", "```", ""}, 0, true, 0, "A B", "X  Y\n `", 0, 17},
        {"plus title", {"+HOT", ""}, 0, true, 0, "HOT", "", 0, 6},
        {"line limit", {"T", "L1", "L2", "L3", ""}, 2, true, 0, "T", "L1\nL2", 0, 8},
        {"limit counts empty ads too", {"T", "", "L2"}, 1, true, 0, "T", "", 0, 3},
        {"text capped at 2047", {"T", longLine, "DROPPED $9"}, 0, true, 0, "T", longLine, 9, 2 + 2048 + 11},
        {"too long alone", {"T", tooLong, ""}, 0, true, 0, "T", "", 0, 2 + 2049 + 1},
        {"ad off the end", {"T", "A", "~B"}, 0, false, 0, "", "", 0, 0},
        {"no end at all", {"T", "A"}, 0, false, 0, "", "", 0, 0},
        {"title off the end", {"~TITLE"}, 0, false, 0, "", "", 0, 0},
        {"empty buffer", {}, 0, false, 0, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Buffer data = Strings(c.parts);
        std::size_t pos = 0;
        ClassifiedAd ad;
        // A marker that shows a failed read writes nothing: both the ad and the position must be
        // as they were, so that a caller can tell where it stopped.
        ad.title = "untouched";
        ASSERT_EQ(ReadClassifiedAd(data, pos, c.limit, ad), c.ok);
        if (!c.ok) {
            EXPECT_EQ(pos, 0u);
            EXPECT_EQ(ad.title, "untouched");
            continue;
        }
        EXPECT_EQ(ad.title_number, c.titleNumber);
        EXPECT_EQ(ad.title, c.title);
        EXPECT_EQ(ad.text, c.text);
        EXPECT_EQ(ad.amount, c.amount);
        EXPECT_EQ(pos, c.end);
    }
    // A position past the buffer fails too.
    const Buffer data = Strings({"T", ""});
    // The buffer holds 3 bytes, so 10 lies well past its end.
    std::size_t pos = 10;
    ClassifiedAd ad;
    EXPECT_FALSE(ReadClassifiedAd(data, pos, 0, ad));
    FreeClassifiedAd(ad);
    EXPECT_EQ(ad, ClassifiedAd{});
}

TEST(GameDataFileTest, EachReaderAtItsSizeThreshold) {
    const Buffer game1 = MakeAmigaGameData(1);
    const Buffer game2 = MakeAmigaGameData(2);
    // Bodies are 4 apart because a car's pictures take the body's number and the three after it:
    // 10 to 13, then 14 to 17.
    std::vector<int> bodies;
    for (int i = 0; i < 25; ++i)
        bodies.push_back(10 + 4 * i);
    const Buffer dos1 = testsupport::MakeDosGame1Data(bodies);
    const Buffer dos2 = testsupport::MakeDosGame2Data(std::vector<int>(22, 7));
    // Each reader is all or nothing: at the threshold it returns the full list, one byte below it
    // returns an empty one. Some thresholds can be derived: 220 is 22 driver records of 10 bytes,
    // and 660 adds 22 game 2 car specs of 20 bytes.
    struct Case {
        const char* name;
        const Buffer* data;
        std::size_t threshold; // the smallest size that reads
        std::function<std::size_t(const Buffer&)> count;
        std::size_t full;
    };
    const Case cases[] = {
        {"car specs", &game1, 584, [](const Buffer& b) { return ReadCarSpecs(b).size(); }, 26},
        {"game 2 car specs", &game2, 660, [](const Buffer& b) { return ReadVl2CarSpecs(b).size(); }, 22},
        {"packed car specs", &dos1, 1904, [](const Buffer& b) { return ReadPackedCarSpecs(b).size(); }, 26},
        {"driver data", &game1, 220, [](const Buffer& b) { return ReadDriverData(b).size(); }, 22},
        {"driver names", &game1, 584, [](const Buffer& b) { return ReadDriverNames(b).size(); }, 22},
        {"game 2 driver names", &game2, 660, [](const Buffer& b) { return ReadVl2DriverNames(b).size(); },
         22},
        {"sprite refs", &game1, 844, [](const Buffer& b) { return ReadCarSpriteRefs(b, kGame1).size(); }, 26},
        {"game 2 sprite refs", &game2, 880,
         [](const Buffer& b) { return ReadCarSpriteRefs(b, kGame2).size(); }, 22},
        {"DOS sprite refs", &dos1, 1904, [](const Buffer& b) { return ReadExtraSpriteRefs(b).size(); }, 26},
        {"game 2 DOS sprite refs", &dos2, 1760,
         [](const Buffer& b) { return ReadVl2ExtraSpriteRefs(b).size(); }, 22},
        {"game 2 metadata", &game2, 2268, [](const Buffer& b) { return ReadVl2CarMetadata(b).size(); }, 22},
        {"game 2 DOS records", &dos2, 1760, [](const Buffer& b) { return ReadVl2CarRecords(b).size(); }, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.count(*c.data), c.full);
        EXPECT_EQ(c.count(Truncated(*c.data, c.threshold)), c.full);
        EXPECT_EQ(c.count(Truncated(*c.data, c.threshold - 1)), 0u);
    }
    // The start's check of the data file reads the names behind the same guard as the game.
    for (const auto& [data, game, threshold] :
         {std::tuple{&game1, kGame1, std::size_t{584}}, std::tuple{&game2, kGame2, std::size_t{660}}}) {
        SCOPED_TRACE("names checked, game " + std::to_string(game));
        EXPECT_EQ(FindDataFilePicturesOutside(Truncated(*data, threshold), game, 400, false).namesRead, 22);
        EXPECT_EQ(FindDataFilePicturesOutside(Truncated(*data, threshold - 1), game, 400, false).namesRead,
                  0);
    }
    // Game 1's metadata needs every ad: at 2132 bytes there are none to read.
    EXPECT_EQ(ReadCarMetadata(game1).size(), 25u);
    EXPECT_TRUE(ReadCarMetadata(Truncated(game1, 2132)).empty());
    EXPECT_TRUE(ReadCarMetadata(Truncated(game1, 2131)).empty());
    // The 1904 bytes of records are not enough here, because each of the 25 cars also needs its ad
    // from behind them.
    EXPECT_EQ(ReadCarRecords(dos1).size(), 25u);
    EXPECT_TRUE(ReadCarRecords(Truncated(dos1, 1904)).empty());
    // What the start tells of a DOS data file the readers would take nothing from.
    EXPECT_EQ(DosCarDataShortfall(dos1, kGame1), "");
    EXPECT_EQ(DosCarDataShortfall(Truncated(dos1, 1903), kGame1),
              "it is too short for the cars' records (1903 bytes, 1904 needed)");
    EXPECT_EQ(DosCarDataShortfall(Truncated(dos1, 1), kGame1),
              "it is too short for the cars' records (1 byte, 1904 needed)");
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test. The size needed after it depends on the generated ads and is left open.
    EXPECT_EQ(DosCarDataShortfall(Truncated(dos1, 1904), kGame1)
                  .rfind("it is too short for the cars' ads (1904 bytes, ", 0),
              0u);
    EXPECT_EQ(DosCarDataShortfall(dos2, kGame2), "");
    EXPECT_EQ(DosCarDataShortfall(Truncated(dos2, kVl2DosDataBytes - 1), kGame2),
              "it is too short for the race pictures (2329 bytes, 2330 needed)");
    // With the records cut as well, both parts are named, but the size needed stays that of the
    // whole, 2330, and not the 1760 of the records.
    EXPECT_EQ(DosCarDataShortfall(Truncated(dos2, kVl2DosCarRecordBytes - 1), kGame2),
              "it is too short for the cars' records and race pictures (1759 bytes, 2330 needed)");
    // The last ad cut off fails the whole file.
    const std::size_t adsEnd = FindClassifiedsEnd(game1);
    // One byte less takes the last ad's closing NUL, and then all 25 entries are lost, not just
    // the last.
    EXPECT_EQ(ReadCarMetadata(Truncated(game1, adsEnd)).size(), 25u);
    EXPECT_TRUE(ReadCarMetadata(Truncated(game1, adsEnd - 1)).empty());
}

TEST(GameDataFileTest, GeneratedGame1File) {
    const Buffer data = MakeAmigaGameData(1);
    const auto specs = ReadCarSpecs(data);
    ASSERT_EQ(specs.size(), 26u);
    EXPECT_EQ(specs[4].ModelWord(), static_cast<unsigned>(GeneratedCarPrice(1, 4)));
    EXPECT_EQ(specs[6].PartBits13(), 2u); // body 200 is a Chrysler
    EXPECT_TRUE(specs[25].HasModel());

    const auto refs = ReadCarSpriteRefs(data, kGame1);
    ASSERT_EQ(refs.size(), 26u);
    // In these references -1 stands for a picture the car does not have. The body is picture 179
    // and the others that are present follow it in number.
    EXPECT_EQ(refs[0], (CarSpriteRefs{0, 1, 179, 180, -1, 181, 182}));
    // Odd cars carry an air scoop.
    EXPECT_EQ(refs[3], (CarSpriteRefs{0, 4, 191, -1, testsupport::GeneratedAirScoopPicture(1), 192, 193}));
    EXPECT_EQ(refs[7].rear_bumper, -1); // body 204 has no bumper patches
    EXPECT_EQ(refs[25].body, -1);       // the King's spec has no body

    const auto drivers = ReadDriverData(data);
    const auto names = ReadDriverNames(data);
    ASSERT_EQ(names.size(), 22u);
    // As a set, equal names collapse, so 22 entries prove that the reader does not return one
    // driver's name for several.
    std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), 22u);
    for (int d = 0; d < 22; ++d) {
        EXPECT_EQ(drivers[static_cast<std::size_t>(d)].FacePictureId(), 342 + d);
        EXPECT_EQ(names[static_cast<std::size_t>(d)], testsupport::GeneratedDriverName(d));
    }

    const auto meta = ReadCarMetadata(data);
    ASSERT_EQ(meta.size(), 25u);
    for (int car = 0; car < 25; ++car) {
        SCOPED_TRACE(car);
        const CarMetadata_t& m = meta[static_cast<std::size_t>(car)];
        EXPECT_EQ(m.ad.title, GeneratedAdTitle(1, car));
        EXPECT_EQ(m.ad.text, GeneratedAdText(1, car));
        EXPECT_EQ(m.ad.amount, GeneratedCarPrice(1, car));
        // The number is parsed from the start of the title and not stored on its own, so this also
        // checks that the generated titles begin with the year.
        EXPECT_EQ(m.ad.title_number, 1950 + car % 20);
    }
    // One car is enough for the fixed boxes. Car 2 is even and so has no air scoop, which the last
    // check of this test relies on.
    const CarMetadata_t& m = meta[2];
    EXPECT_EQ(m.click_boxes[kClickRearBumper], (ClickBox{0, 34, 14, 12}));
    EXPECT_EQ(m.click_boxes[kClickFrontBumper], (ClickBox{114, 34, 14, 12}));
    EXPECT_EQ(m.click_boxes[kClickRoof], (ClickBox{40, 0, 44, 14}));
    EXPECT_EQ(m.click_boxes[kClickEngine], (ClickBox{92, 18, 30, 16}));
    EXPECT_EQ(m.gas_cap, (ClickBox{50, 22, 12, 12}));
    EXPECT_EQ(m.rear_window, (ClickBox{30, 6, 24, 24}));
    EXPECT_EQ(m.third_point, (ClickBox{70, 6, 24, 24}));
    // Offsets 13 and 14 hold the same 50 and 22 as the gas cap's x and y above.
    EXPECT_EQ(m.sprite_offsets[13], 50);
    EXPECT_EQ(m.sprite_offsets[14], 22);
    EXPECT_EQ(m.sprite_offsets[12], 0);
    EXPECT_EQ(m.air_scoop_sprite, -1);
}

TEST(GameDataFileTest, Game2SpecsAndAds) {
    // Not const, because single bytes are patched further down to spoil the ads of two cars.
    Buffer data = MakeAmigaGameData(2);
    const auto specs = ReadVl2CarSpecs(data);
    ASSERT_EQ(specs.size(), 22u);
    // Car 5: engine 2, manifold 0, carburettor 2, transmission 1, tires 2, exhaust 1, muffler 0,
    // differential 2.
    const VlCarSpecEntry& s = specs[5];
    EXPECT_EQ(s.PartBits0(), 2u);
    EXPECT_EQ(s.PartBits3(), 0u);
    EXPECT_EQ(s.PartBits6(), 2u);
    EXPECT_EQ(s.PartBits8(), 1u);
    EXPECT_EQ(s.PartBits10(), 2u);
    EXPECT_EQ(s.PartWord() >> 12, 2u); // maker field 2 sits from bit 12
    EXPECT_EQ(s.exhaust, 1);
    EXPECT_EQ(s.muffler, 0);
    EXPECT_EQ(s.differential, 2);
    EXPECT_EQ(s.raw[10], 3);
    // The picture is stored plus one, as a big-endian word.
    EXPECT_EQ(ReadBE16(s.raw.data(), 12), static_cast<unsigned>(GeneratedCarBody(2, 5) + 1));
    // Game 2 names a body picture and none of the extra ones, which therefore read as -1.
    EXPECT_EQ(ReadCarSpriteRefs(data, kGame2)[21], (CarSpriteRefs{0, 0, 205, -1, -1, -1, -1}));

    // A car without a value has no ad; an ad offset outside the file or an ad cut short by its
    // line limit running off the end leaves only that ad empty.
    data[220 + 20 * 3] = data[220 + 20 * 3 + 1] = 0;
    // The ads' offsets form a table of two-byte big-endian words from 1644, so this is car 4's
    // entry. It becomes 65535, past the end of the file.
    data[1644 + 2 * 4] = data[1644 + 2 * 4 + 1] = 0xFF;
    auto meta = ReadVl2CarMetadata(data);
    ASSERT_EQ(meta.size(), 22u);
    EXPECT_EQ(meta[3].ad, ClassifiedAd{});
    EXPECT_EQ(meta[4].ad, ClassifiedAd{});
    // Car 5 keeps its text although cars 3 and 4 before it have none: each ad is found by its own
    // offset, not by reading on from the previous one.
    EXPECT_EQ(meta[5].ad.text, GeneratedAdText(2, 5));
    EXPECT_EQ(meta[5].gas_cap, (ClickBox{50, 21, 12, 12}));
    EXPECT_EQ(meta[5].rear_window, ClickBox{});

    // The last ad moved into the driver names behind the ads: with a limit of 200 lines it runs
    // off the end once the last name has lost its NUL.
    Buffer cut = MakeAmigaGameData(2);
    // Byte 14 of a car's 20-byte spec is its line limit. A small limit would end the ad inside the
    // names, before the end of the file is reached.
    cut[220 + 20 * 21 + 14] = 200;
    // Ad offsets count from byte 2268, so this one leads to 60 bytes before the end of the file:
    // 2268 + (size - 60 - 2268) = size - 60.
    const std::size_t names = cut.size() - 60 - 2268;
    cut[1644 + 2 * 21] = static_cast<unsigned char>(names >> 8);
    cut[1644 + 2 * 21 + 1] = static_cast<unsigned char>(names & 0xFF);
    // Done after the offset is worked out, since that uses the full size. The byte removed is the
    // NUL of the last name.
    cut.resize(cut.size() - 1);
    meta = ReadVl2CarMetadata(cut);
    ASSERT_EQ(meta.size(), 22u);
    EXPECT_EQ(meta[21].ad, ClassifiedAd{});
    EXPECT_EQ(meta[20].ad.amount, GeneratedCarPrice(2, 20));
}

TEST(GameDataFileTest, DosFiles) {
    // Two bodies are given, so the cars from 2 on have no picture.
    const Buffer dos1 = testsupport::MakeDosGame1Data({12, 40});
    const auto specs = ReadPackedCarSpecs(dos1);
    ASSERT_EQ(specs.size(), 26u);
    EXPECT_EQ(specs[1].ModelWord(), static_cast<unsigned>(GeneratedCarPrice(1, 1)));
    EXPECT_EQ(ReadBE16(specs[0].raw.data(), 12), 13u); // picture 12 + 1
    EXPECT_EQ(ReadBE16(specs[5].raw.data(), 12), 0u);  // no picture stays 0
    // The maker field begins at bit 12, so PartBits13 is its upper part and has to be doubled
    // before bit 12 is added.
    EXPECT_EQ(specs[1].PartBits13() * 2 + ((specs[1].PartWord() >> 12) & 1), 1u);
    const auto refs = ReadExtraSpriteRefs(dos1);
    // Body 12 brings the pictures 13, 14 and 15 with it, while the -1 between them is a picture
    // this car lacks.
    EXPECT_EQ(refs[0], (CarSpriteRefs{0, 0, 12, 13, -1, 14, 15}));
    EXPECT_EQ(refs[2].body, -1);
    const auto records = ReadCarRecords(dos1);
    ASSERT_EQ(records.size(), 25u);
    EXPECT_EQ(records[24].ad.amount, GeneratedCarPrice(1, 24));

    // An ad offset at the end of the file fails the DOS reader.
    Buffer broken = dos1;
    // Car 3's ad offset, low byte first, in records 10 bytes apart. It counts from 1904, so size -
    // 1904 points exactly one past the last byte. Unlike the game 2 reader above, which empties a
    // single ad, this one returns no cars at all.
    broken[402 + 10 * 3] = static_cast<unsigned char>((broken.size() - 1904) & 0xFF);
    broken[402 + 10 * 3 + 1] = static_cast<unsigned char>((broken.size() - 1904) >> 8);
    EXPECT_TRUE(ReadCarRecords(broken).empty());

    // 0 means no picture and becomes -1; other stored ids start at 1000, so 1012 is picture 12.
    EXPECT_EQ(SpriteIdOf(0), -1);
    EXPECT_EQ(SpriteIdOf(1000), 0);
    EXPECT_EQ(SpriteIdOf(1012), 12);
}

TEST(GameDataFileTest, DriverNamesCutAndUnderflowingBase) {
    Buffer data(700, 0);
    // Writes high byte first, the order in which the reader takes its pointers.
    auto put32 = [&data](std::size_t at, uint32_t v) {
        data[at] = static_cast<unsigned char>(v >> 24);
        data[at + 1] = static_cast<unsigned char>(v >> 16);
        data[at + 2] = static_cast<unsigned char>(v >> 8);
        data[at + 3] = static_cast<unsigned char>(v);
    };
    // Base 100: a name at file offset 600 has the address 700.
    put32(226, 2132 + 100);
    const std::string longName(40, 'N');
    std::copy(longName.begin(), longName.end(), data.begin() + 600);
    put32(6, 700);         // driver 0: cut at 32
    put32(16, 50);         // driver 1: below the base
    put32(26, 100 + 690);  // driver 2: runs into the end of the buffer
    put32(36, 0xFFFFFFFF); // driver 3: far outside
    // Driver 2's name starts here, at 790 - 100, with 10 bytes left, fewer than the 32 a name may
    // have. The zero after the E ends it, so the Z in the last byte is not part of it.
    data[690] = 'E';
    data[699] = 'Z';
    auto names = ReadDriverNames(data);
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names[0], std::string(32, 'N'));
    EXPECT_EQ(names[1], "");
    EXPECT_EQ(names[2], "E");
    EXPECT_EQ(names[3], "");

    // A first pointer below 2132 puts the base below zero: small pointers then lie past the end.
    put32(226, 10);
    // The base is now 10 - 2132 = -2122, so pointer 0 leads to byte 2122 and pointer 5 to 2127,
    // both past the 700 bytes. The names come back empty instead of being read there.
    put32(6, 0);
    put32(16, 5);
    names = ReadDriverNames(data);
    EXPECT_EQ(names[0], "");
    EXPECT_EQ(names[1], "");
    // With base -2122, address -2122 + 600 would be file offset 600, but no address is negative.
    put32(226, 0);
    put32(6, 0);
    EXPECT_EQ(ReadDriverNames(data)[0], "");
}

TEST(GameDataFileTest, TruncatedGeneratedFilesNeverReadOutside) {
    std::vector<int> bodies(25, 30);
    const Buffer files[] = {MakeAmigaGameData(1), MakeAmigaGameData(2), testsupport::MakeDosGame1Data(bodies),
                            testsupport::MakeDosGame2Data(std::vector<int>(22, 30))};
    for (const Buffer& file : files) {
        // Goes through each length from 0 to the full file, so a cut falls inside every field
        // once. Most results are ignored: what counts is that no reader goes past the end, which a
        // memory checker reports most reliably.
        for (std::size_t size = 0; size <= file.size(); ++size) {
            // A new copy for each length, so the bytes cut off are not still lying behind the end
            // where a stray read would find them.
            const Buffer b = Truncated(file, size);
            ReadCarSpecs(b);
            ReadVl2CarSpecs(b);
            ReadPackedCarSpecs(b);
            ReadDriverData(b);
            ReadDriverNames(b);
            ReadVl2DriverNames(b);
            ReadCarSpriteRefs(b, kGame1);
            ReadCarSpriteRefs(b, kGame2);
            ReadExtraSpriteRefs(b);
            ReadVl2ExtraSpriteRefs(b);
            const auto meta = ReadCarMetadata(b);
            // A partial list would be dangerous to callers that index by car, so the sole sizes
            // allowed are none and 25.
            EXPECT_TRUE(meta.empty() || meta.size() == 25u);
            ReadVl2CarMetadata(b);
            ReadCarRecords(b);
            ReadVl2CarRecords(b);
            ReadClassifiedAds(b, kGame1);
        }
    }
}

TEST(GameDataFileTest, ClassifiedAdsOfTheExecutable) {
    // The ads for game 1 begin behind these 42190 bytes; a different filler length would put them
    // where the reader does not look.
    Buffer exe(42190, 0);
    for (int i = 0; i < 40; ++i) {
        // The dollar line closes each ad, so no empty string is needed between one ad and the
        // next.
        const Buffer ad = Strings({testsupport::Cat("PART ", std::to_string(i)), "GOOD AS NEW",
                                   testsupport::Cat("$", std::to_string(10 * i))});
        exe.insert(exe.end(), ad.begin(), ad.end());
    }
    auto ads = ReadClassifiedAds(exe, kGame1);
    ASSERT_EQ(ads.size(), 40u);
    EXPECT_EQ(ads[39].amount, 390);
    // The same bytes hold no ads when read as game 2.
    EXPECT_TRUE(ReadClassifiedAds(exe, kGame2).empty());
    // Removes the NUL after "$390". The 39 ads before it are still complete, but the list comes
    // back empty.
    exe.pop_back(); // the last ad loses its end
    EXPECT_TRUE(ReadClassifiedAds(exe, kGame1).empty());
}

TEST(GameDataFileTest, CStringList) {
    // Seven bytes: "A" and its NUL, a lone NUL, "BC" and its NUL, then "D" without one, which is
    // left out of the result.
    const Buffer data = Strings({"A", "", "BC", "~D"});
    EXPECT_EQ(ReadCStringList(data, 0, data.size()), (std::vector<std::string>{"A", "", "BC"}));
    // Starts at the lone NUL, so the list begins with an empty string. An end of 100 is cut back
    // to the size of the data.
    EXPECT_EQ(ReadCStringList(data, 2, 100), (std::vector<std::string>{"", "BC"}));
    EXPECT_TRUE(ReadCStringList(data, 50, 100).empty());
}

TEST(GameDataFileTest, WriterRoundTripAndErrors) {
    const Buffer data = MakeAmigaGameData(1);
    auto records = ReadCarMetadata(data);
    // The record's title_number is left at its old value; 1960 below must therefore come from the
    // new title when the file is read again.
    records[3].ad.title = "1960 NEW TITLE";
    records[3].ad.text = "ONE\n\tTWO\nTHREE";
    records[3].click_boxes[kClickEngine] = {1, 2, 3, 4};
    records[3].gas_cap.x = 99;
    const Buffer written = WriteCarMetadata(data, records);
    auto again = ReadCarMetadata(written);
    ASSERT_EQ(again.size(), 25u);
    EXPECT_EQ(again[3].ad.title_number, 1960);
    EXPECT_EQ(again[3].ad.text, "ONE\n\tTWO\nTHREE");
    EXPECT_EQ(again[3].click_boxes[kClickEngine], (ClickBox{1, 2, 3, 4}));
    EXPECT_EQ(again[3].gas_cap.x, 99);
    // Car 3's new ad shifts the ones after it, so the last car shows that they were moved intact.
    EXPECT_EQ(again[24].ad, records[24].ad);
    // What follows the ads (the driver names) is kept as it was.
    const std::size_t tail = data.size() - FindClassifiedsEnd(data);
    EXPECT_TRUE(std::equal(data.end() - static_cast<std::ptrdiff_t>(tail), data.end(),
                           written.end() - static_cast<std::ptrdiff_t>(tail)));

    // The message has to match exactly. ADD_FAILURE records a failure without throwing, so a call
    // that raises no error is not mistaken for one by the catch below. Exceptions of another type
    // go on to gtest and fail the test there.
    auto expectError = [](const std::function<void()>& f, const std::string& message) {
        try {
            f();
            ADD_FAILURE() << "no error, expected " << message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    };
    auto fewer = records;
    fewer.pop_back();
    expectError([&] { WriteCarMetadata(data, fewer); }, "Expected 25 car metadata entries.");
    auto wide = records;
    // The boxes are stored in single bytes, so 300 is refused instead of being cut to 44. The
    // message names the field and the car.
    wide[3].click_boxes[kClickRoof].width = 300;
    expectError([&] { WriteCarMetadata(data, wide); }, "click width for car 3 must be between 0 and 255.");
    // Starts again from the good records, so that the width from before does not raise its error
    // first.
    wide = records;
    wide[0].rear_window.y = -1;
    expectError([&] { WriteCarMetadata(data, wide); },
                "rear window click y for car 0 must be between 0 and 255.");
    expectError([&] { WriteCarMetadata(Truncated(data, 2000), records); },
                "VL_data is too small for known car metadata blocks.");

    struct Broken {
        Buffer bytes;
        std::string message;
    };
    // The 2132 bytes in front of the ads. Cut here, the file has room for the fixed blocks and
    // nothing of the first ad.
    Buffer head = Truncated(data, 2132);
    auto with = [&head](const std::vector<std::string>& parts) {
        Buffer b = head;
        const Buffer tail = Strings(parts);
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // Each case breaks off one step later in an ad. "T" and "$1" make one complete ad, so the
    // search gets as far as the second car before it fails.
    const Broken broken[] = {
        {head, "VL_data is too small for classifieds block."},
        {with({"T", "$1"}), "Classifieds block ended before all car entries."},
        {with({"~T"}), "Classified car name is missing a terminator."},
        {with({"T"}), "Classified ad text is missing a terminator."},
        {with({"T", "~LINE"}), "Classified ad line is missing a terminator."},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.message);
        expectError([&] { FindClassifiedsEnd(b.bytes); }, b.message);
    }
}

TEST(GameDataFileTest, PathLoadersReportMissingFiles) {
    testsupport::TempDir dir;
    const std::string missing = (dir / "nothing").string();
    // The loaders report to stderr, so it is captured before the first call and read after the
    // last one. A missing file gives an empty result and no exception.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadCarMetadataFile(missing).empty());
    EXPECT_EQ(LoadLibPFile(missing).count, 0);
    EXPECT_TRUE(LoadLibPPicture(missing, 0).empty());
    const std::string err = testing::internal::GetCapturedStderr();
    // Searches within the captured text, since three loaders have written to it.
    EXPECT_NE(err.find("File error: Unable to open file " + missing), std::string::npos);

    const Buffer data = MakeAmigaGameData(1);
    const std::string path = (dir / "VL_Data").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    // Closing writes out what is still buffered; without it the loader could see a shorter file
    // and return no cars.
    std::fclose(f);
    EXPECT_EQ(LoadCarMetadataFile(path).size(), 25u);
}

} // namespace
