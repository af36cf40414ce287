/*
 * Writes small archives to a temporary folder and reads them back with ZipContains and
 * ZipExtractToMemory. A failed extraction gives an empty result, so the tests also capture the
 * log: the warning tells a missing member, an archive that cannot be opened and a failed
 * extraction apart. The damaged archives are made by changing bytes of a good one, which ties
 * those tests to the exact layout that ZipWriter produces.
 */
#include "data/ZipReader.h"

#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include "support/LogCapture.h"
#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

using testsupport::ZipMethod;
using testsupport::ZipWriter;
using Bytes = std::vector<unsigned char>;

namespace {

using testsupport::LogCapture;

// The same seed gives the same bytes on each run, so a failure can be repeated. Different seeds
// keep two members from being mistaken for each other.
Bytes Pattern(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    // Runs of repeated bytes so that deflate has something to squeeze.
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<unsigned char>(i % 64 < 32 ? rng() : 'a');
    return out;
}

// Replaces a file that is already there, which the truncation loop relies on. The stream closes on
// return, so the reader finds all the bytes on disk.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian, as zip headers are. The bytes are widened to unsigned first, so that shifting the
// top one by 24 cannot reach a sign bit. Neither this nor Set32 checks the range.
uint32_t Get32(const Bytes& b, std::size_t at) {
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
           (uint32_t{b[at + 3]} << 24);
}
void Set32(Bytes& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

TEST(ZipReader, FindsMembersWithoutRegardToCase) {
    testsupport::TempDir dir;
    const Bytes disk = Pattern(5000, 1), data = Pattern(300, 2);
    ZipWriter()
        .Add("VL1AMIGA_DISK1.adf", disk)
        .Add("Vl1/Hot_Data", data, ZipMethod::kStored)
        .WriteTo(dir / "vl1.zip");
    const auto zip = dir / "vl1.zip";

    // "HOT_DATA" is not found although "Vl1/Hot_Data" is there: the folder is part of the name,
    // and only case is ignored.
    struct Case {
        const char* member;
        const Bytes* expected; // null: not there
    };
    for (const Case& c :
         {Case{"VL1AMIGA_DISK1.adf", &disk}, Case{"vl1amiga_disk1.ADF", &disk}, Case{"VL1/HOT_DATA", &data},
          Case{"HOT_DATA", nullptr}, Case{"VL1AMIGA_DISK2.adf", nullptr}}) {
        SCOPED_TRACE(c.member);
        // A fresh capture for each case keeps the warnings of one member out of the next one's
        // check. The single line expected for a missing member also shows that ZipContains logs
        // nothing.
        LogCapture log;
        EXPECT_EQ(ZipContains(zip, c.member), c.expected != nullptr);
        EXPECT_EQ(ZipExtractToMemory(zip, c.member), c.expected ? *c.expected : Bytes{});
        if (c.expected)
            EXPECT_TRUE(log.lines().empty());
        else
            EXPECT_EQ(log.Texts(), std::vector<std::string>{"ZipExtractToMemory: '" + std::string(c.member) +
                                                            "' not found in " + zip.string()});
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), static_cast<int>(log.lines().size()));
    }
    // The archive's own name may come in any case too.
    EXPECT_EQ(ZipExtractToMemory(dir / "VL1.ZIP", "vl1/hot_data"), data);
}

TEST(ZipReader, MissingOrTruncatedZipGivesNothing) {
    testsupport::TempDir dir;
    {
        LogCapture log;
        EXPECT_TRUE(ZipExtractToMemory(dir / "none.zip", "a").empty());
        EXPECT_FALSE(ZipContains(dir / "none.zip", "a"));
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"ZipExtractToMemory: cannot open zip: " +
                                                        (dir / "none.zip").string()});
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 1);
    }
    const Bytes payload = Pattern(2000, 3);
    const Bytes zip = ZipWriter().Add("a", payload).Add("b", payload, ZipMethod::kStored).Build();
    // Cuts the archive at each length from 0 to one byte short. The end record is incomplete in
    // all of them, so even a member whose data survived whole must not be returned. Each of the
    // two calls logs one line.
    for (std::size_t n = 0; n < zip.size(); ++n) {
        SCOPED_TRACE(n);
        WriteBytes(dir / "cut.zip", Bytes(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(n)));
        LogCapture log;
        EXPECT_TRUE(ZipExtractToMemory(dir / "cut.zip", "a").empty());
        EXPECT_TRUE(ZipExtractToMemory(dir / "cut.zip", "b").empty());
        EXPECT_EQ(log.lines().size(), 2u);
    }
}

// Archives whose headers lie about a member: each must give an empty result and the
// extraction warning, never a short, long or garbled member.
TEST(ZipReader, MembersWhoseHeadersLieAreRefused) {
    const Bytes payload = Pattern(4000, 4);
    for (ZipMethod method : {ZipMethod::kStored, ZipMethod::kDeflated}) {
        const Bytes good = ZipWriter().Add("member", payload, method).Build();
        // Layout of a one-member archive: local header at 0, central header, end record last.
        const std::size_t central = Get32(good, good.size() - 22 + 16);
        // The damage below writes at fixed distances from this header. If the writer's layout
        // changed, the test stops here instead of changing unrelated bytes.
        ASSERT_EQ(Get32(good, central), 0x02014b50u);
        const uint32_t compSize = Get32(good, central + 20);

        struct Case {
            const char* name;
            std::function<void(Bytes&)> damage;
            // Set for damage that already keeps the archive from opening, which gives a different
            // warning from a failed extraction.
            bool refusedAtOpen = false;
        };
        // Sizes, checksum and method are changed in the central and the local header alike, so a
        // mere disagreement between the two cannot be what causes the refusal. The damaged data
        // byte lies in the middle of the member, after 30 bytes of local header and the 6 of its
        // name.
        const std::vector<Case> cases = {
            {"size one larger",
             [&](Bytes& z) { Set32(z, central + 24, payload.size() + 1), Set32(z, 22, payload.size() + 1); }},
            {"size one smaller",
             [&](Bytes& z) { Set32(z, central + 24, payload.size() - 1), Set32(z, 22, payload.size() - 1); }},
            {"size of 4 GiB",
             [&](Bytes& z) { Set32(z, central + 24, 0xFFFFFFF0u), Set32(z, 22, 0xFFFFFFF0u); }},
            {"compressed size past the end",
             [&](Bytes& z) { Set32(z, central + 20, compSize + 100000), Set32(z, 18, compSize + 100000); }},
            {"wrong checksum",
             [&](Bytes& z) {
                 Set32(z, central + 16, Get32(z, central + 16) ^ 1), Set32(z, 14, Get32(z, 14) ^ 1);
             }},
            {"damaged data", [&](Bytes& z) { z[30 + 6 + compSize / 2] ^= 0x55; }},
            {"unknown method", [&](Bytes& z) { z[central + 10] = 99, z[8] = 99; }, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(method == ZipMethod::kStored ? "stored, " : "deflated, ") + c.name);
            testsupport::TempDir dir;
            // Works on a copy, so that damage does not add up from case to case.
            Bytes zip = good;
            c.damage(zip);
            WriteBytes(dir / "bad.zip", zip);
            LogCapture log;
            EXPECT_TRUE(ZipExtractToMemory(dir / "bad.zip", "member").empty());
            const std::string expected =
                c.refusedAtOpen ? "ZipExtractToMemory: cannot open zip: " + (dir / "bad.zip").string()
                                : "ZipExtractToMemory: extraction failed for 'member'";
            EXPECT_EQ(log.Texts(), std::vector<std::string>{expected});
            EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 1);
        }
    }
}

// A small archive can hold a member of any size: deflate packs zeros about a thousand to one,
// so a few megabytes of zip would otherwise fill gigabytes. A member larger than any file of
// the games is refused by its stated size; a caller that knows its file may ask for less.
TEST(ZipReader, AMemberLargerThanAnyGameFileIsRefused) {
    testsupport::TempDir dir;
    // One byte past the limit, the smallest size that must be refused.
    const Bytes past(static_cast<std::size_t>(kMaxGameFileBytes) + 1, 0);
    const Bytes small(100, 7);
    WriteBytes(dir / "big.zip", ZipWriter().Add("VL1/VL.EXE", past).Add("small", small).Build());
    // The archive itself stays small, so its size on disk cannot be the reason for the refusal.
    ASSERT_LT(std::filesystem::file_size(dir / "big.zip"), 100000u);

    LogCapture log;
    EXPECT_TRUE(ZipExtractToMemory(dir / "big.zip", "VL1/VL.EXE").empty());
    // Compared before the 99-byte call below, which is refused as well and could add a line.
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"ZipExtractToMemory: extraction failed for 'VL1/VL.EXE'"});
    EXPECT_EQ(ZipExtractToMemory(dir / "big.zip", "small"), small);
    // The limit is inclusive: the 100-byte member is refused at 99 and returned at 100.
    EXPECT_TRUE(ZipExtractToMemory(dir / "big.zip", "small", 99).empty());
    EXPECT_EQ(ZipExtractToMemory(dir / "big.zip", "small", 100), small);
}

TEST(ZipReader, KnownPacks) {
    const auto& packs = GetKnownZipPacks();
    // Must stop the test on a mismatch, since the lines below index the list. They also fix the
    // order of the packs.
    ASSERT_EQ(packs.size(), 3u);
    EXPECT_EQ(packs[0].name, "vl1amiga.zip");
    EXPECT_TRUE(packs[0].required);
    EXPECT_EQ(packs[1].images, (std::vector<std::string>{"VL2AMIGA_DISK1.adf", "VL2AMIGA_DISK2.adf"}));
    EXPECT_EQ(packs[2].name, "vlsepc.zip");
    EXPECT_FALSE(packs[2].required);
    EXPECT_TRUE(packs[2].images.empty());
}

} // namespace
