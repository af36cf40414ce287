/*
 * Checks the Amiga disk-image reader by building images in memory with AdfWriter and comparing
 * what comes back with what was put in. Larger contents are not stored: Pattern makes them again
 * from a size and a seed, so a test that walks kFiles must step its seed in the same order as
 * Standard. Extract and List wrap the reader's C-style calls in owning pointers, while ReadAdfFile
 * gives its reason in a string. Several tests compare the exact stderr text, so rewording a
 * message in the reader shows up here. The last test holds the writer itself against the external
 * tool unadf.
 */
#include "data/AdfReader.h"

#include "support/AdfWriter.h"
#include "support/TempDir.h"
#include "support/TextParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

using testsupport::AdfFormat;
using testsupport::AdfWriter;
using Bytes = std::vector<unsigned char>;

namespace {

// The C++ standard fixes the output of mt19937 for a given seed, so size and seed alone determine
// the contents on every platform. Each byte is the low eight bits of one draw, and size 0 gives an
// empty vector.
Bytes Pattern(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<unsigned char>(rng());
    return out;
}

// Results must go back through the reader's own free function, not through delete. unique_ptr
// skips its deleter for null, so a failed call needs no special handling.
struct FileDeleter {
    void operator()(AdfFileData* f) const { free_adf_file_data(f); }
};
struct ListDeleter {
    void operator()(AdfFileList* l) const { free_adf_file_list(l); }
};
using FilePtr = std::unique_ptr<AdfFileData, FileDeleter>;
using ListPtr = std::unique_ptr<AdfFileList, ListDeleter>;

// Extracts from an exactly sized heap copy, so that the sanitizers see any read past the
// image's end.
FilePtr Extract(const Bytes& image, const char* name) {
    // The copy is destroyed on return, so the result has to hold its own bytes: callers look at it
    // after this buffer is gone. At least one byte is allocated for an empty image, while the size
    // handed on stays 0.
    auto copy = std::make_unique<unsigned char[]>(std::max<std::size_t>(image.size(), 1));
    std::copy(image.begin(), image.end(), copy.get());
    return FilePtr(extract_adf_file_from_buffer(copy.get(), image.size(), name));
}

// As in Extract, the image copy is gone before the caller reads the names. A null suffix is passed
// through unchanged and asks for files with any ending.
ListPtr List(const Bytes& image, const char* suffix) {
    auto copy = std::make_unique<unsigned char[]>(std::max<std::size_t>(image.size(), 1));
    std::copy(image.begin(), image.end(), copy.get());
    return ListPtr(list_adf_files_from_buffer(copy.get(), image.size(), suffix));
}

// A set drops repeats, so comparing its size with list.count shows whether a name was listed
// twice. The strings are copies and may outlive the list.
std::set<std::string> Names(const AdfFileList& list) {
    std::set<std::string> out;
    for (int32_t i = 0; i < list.count; ++i)
        out.insert(list.names[i]);
    return out;
}

Bytes Contents(const AdfFileData& file) {
    return Bytes(file.data, file.data + file.size);
}

// Sizes around the block edges of both file systems, and files that need one and two
// extension blocks (72 data pointers per block).
const std::vector<std::pair<std::string, std::size_t>> kFiles = {
    {"Vorlance", 10000}, {"lib.p", 488 * 72 * 2 + 700}, {"libstart.p", 512 * 72 + 1},
    {"empty", 0},        {"one_ofs_block", 488},        {"one_ffs_block", 512},
    {"VL_Data", 513},
};

// Seeds run from 1 in kFiles order, so Vorlance gets 1 and VL_Data gets 7. Inserting an entry
// shifts the seeds alike here and in the tests that count along, but it also moves the entries
// that tests pick by index: 1 for lib.p and 6 for VL_Data.
AdfWriter Standard(AdfFormat format, bool international) {
    AdfWriter writer(format, international);
    unsigned seed = 1;
    for (const auto& [name, size] : kFiles)
        writer.AddFile(name, Pattern(size, seed++));
    // The folder is not in kFiles. It gives the tests a name that exists on the disk but must be
    // neither listed nor extracted as a file.
    writer.AddDirectory("saves");
    return writer;
}

TEST(AdfReader, RoundTripsEveryFormat) {
    for (AdfFormat format : {AdfFormat::kOfs, AdfFormat::kFfs}) {
        for (bool international : {false, true}) {
            SCOPED_TRACE(std::string(format == AdfFormat::kOfs ? "OFS" : "FFS") +
                         (international ? " international" : " plain"));
            AdfWriter writer = Standard(format, international);
            const Bytes image = writer.Build();
            // A double-density disk has 1760 blocks of 512 bytes, which makes 901120.
            ASSERT_EQ(image.size(), 901120u);
            // lib.p has 70972 bytes. At 488 bytes a block that is 146 blocks: 72 in the header, 72
            // in the first extension and 2 in the second. At 512 bytes it is 139 blocks, so one
            // extension holds the remaining 67.
            EXPECT_EQ(writer.Placements().at("lib.p").extensions.size(), format == AdfFormat::kOfs ? 2u : 1u);
            unsigned seed = 1;
            for (const auto& [name, size] : kFiles) {
                SCOPED_TRACE(name);
                const Bytes expected = Pattern(size, seed++);
                FilePtr file = Extract(image, name.c_str());
                ASSERT_NE(file, nullptr);
                EXPECT_EQ(file->size, static_cast<int32_t>(size));
                EXPECT_EQ(Contents(*file), expected);
                std::string why;
                // The optional keeps an empty file apart from a failure: for "empty" the result
                // must hold a vector without bytes, which does not compare equal to nullopt.
                EXPECT_EQ(ReadAdfFile(image, name, why), expected);
                EXPECT_EQ(why, "");
            }
            // AmigaDOS names ignore case.
            FilePtr upper = Extract(image, "LIB.P");
            ASSERT_NE(upper, nullptr);
            EXPECT_EQ(upper->size, static_cast<int32_t>(kFiles[1].second));

            ListPtr all = List(image, nullptr);
            ASSERT_NE(all, nullptr);
            EXPECT_EQ(all->count, static_cast<int32_t>(kFiles.size())); // the folder is not listed
        }
    }
}

TEST(AdfReader, InternationalNamesMatchAccentedCapitals) {
    // In Latin-1, 0xE4 and 0xC4 are the small and capital forms of one letter, 0x20 apart like a
    // and A. Folding only the ASCII letters would leave them different, so the lookup depends on
    // the international rules.
    const Bytes image = AdfWriter(AdfFormat::kFfs, true).AddFile("r\xe4tt.sav", "x").Build();
    FilePtr file = Extract(image, "R\xc4TT.SAV");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, 1);
}

TEST(AdfReader, ListsBySuffixWithoutCaseAndGrowsPastSixteen) {
    AdfWriter writer(AdfFormat::kOfs);
    std::set<std::string> saves;
    const char* const endings[] = {".sav", ".SAV", ".Sav", ".sAV"};
    for (int i = 0; i < 70; ++i) {
        // The endings take turns, giving game0.sav, game1.SAV, game2.Sav, game3.sAV and so on. The
        // set keeps each spelling, so the listing must match without case yet return names as they
        // were written.
        const std::string name = "game" + std::to_string(i) + endings[i % 4];
        writer.AddFile(name, "save " + std::to_string(i));
        saves.insert(name);
    }
    // Three entries that ".sav" must not pick up: another ending, a name shorter than the suffix
    // itself, and a folder whose name does match.
    writer.AddFile("notes.txt", "not a save").AddFile("sav", "too short").AddDirectory("old.sav");
    const Bytes image = writer.Build();

    struct Case {
        const char* suffix;
        std::size_t count;
    };
    // Null and the empty suffix both select the 70 saves plus notes.txt and sav, hence 72. The
    // last suffix also ends in .sav but has 36 characters, more than any name here, so a
    // comparison that steps back from a name's end must check the length first.
    for (const Case& c : {Case{".sav", 70}, Case{".SAV", 70}, Case{nullptr, 72}, Case{"", 72},
                          Case{".txt", 1}, Case{"long-suffix-that-matches-nothing.sav", 0}}) {
        SCOPED_TRACE(c.suffix ? c.suffix : "(null)");
        ListPtr list = List(image, c.suffix);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count, static_cast<int32_t>(c.count));
        const std::set<std::string> names = Names(*list);
        EXPECT_EQ(names.size(), c.count); // none lost or doubled by the growth
        EXPECT_EQ(names.count("old.sav"), 0u);
        if (c.count == 70) {
            EXPECT_EQ(names, saves);
        }
    }
}

TEST(AdfReader, MissingNamesAndFoldersAreNotFiles) {
    const Bytes image = Standard(AdfFormat::kFfs, false).Build();
    // A free name, a folder, an empty name and one of 36 characters, beyond the 30 that AmigaDOS
    // allows, must all end in the same message.
    for (const char* name : {"nothing", "saves", "", "a-name-longer-than-thirty-characters"}) {
        SCOPED_TRACE(name);
        // gtest allows one stderr capture at a time, so each is closed before the next begins.
        // Using EXPECT in between keeps a failed check from leaving the test with the capture
        // still open.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Extract(image, name), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Cannot find file '" + std::string(name) + "' in ADF\n");
    }
    testing::internal::CaptureStderr();
    std::string why;
    EXPECT_EQ(ReadAdfFile(image, "saves", why), std::nullopt);
    EXPECT_EQ(why, "it holds no such file");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the caller tells it";
}

TEST(AdfReader, EveryTruncationFailsCleanly) {
    const Bytes image = Standard(AdfFormat::kOfs, false).Build();
    std::vector<std::size_t> lengths;
    // Every length through the first two blocks (1024 bytes) and a little beyond is tried,
    // including 0 and 1.
    for (std::size_t n = 0; n <= 1100; ++n)
        lengths.push_back(n);
    // The step is odd, so successive cuts fall at changing offsets within the 512-byte blocks
    // instead of repeating a few positions.
    for (std::size_t n = 1100; n < image.size(); n += 997)
        lengths.push_back(n);
    // Taking off 512 leaves 1759 whole blocks, and taking off 450 * 1024 leaves 440320 bytes, or
    // 860 whole blocks. A length that is a multiple of the block size must therefore still be
    // refused.
    for (std::size_t back : {1, 4, 511, 512, 513, 450 * 1024})
        lengths.push_back(image.size() - back);
    for (std::size_t n : lengths) {
        SCOPED_TRACE(n);
        const Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
        testing::internal::CaptureStderr();
        EXPECT_EQ(Extract(cut, "lib.p"), nullptr);
        EXPECT_EQ(List(cut, nullptr), nullptr);
        // The line is expected twice, once from Extract and once from List. ReadAdfFile runs after
        // the capture has ended and reports through why instead.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Cannot mount ADF device: (image in memory)\nCannot mount ADF device: (image in memory)\n");
        std::string why;
        EXPECT_EQ(ReadAdfFile(cut, "lib.p", why), std::nullopt);
        EXPECT_EQ(why, "it is " + std::to_string(n) + (n == 1 ? " byte" : " bytes") +
                           ", not the size of a disk image (901120 or 1802240)");
    }
    testing::internal::CaptureStderr();
    // A null pointer is refused with the same message even though the length given is that of a
    // full image.
    EXPECT_EQ(extract_adf_file_from_buffer(nullptr, image.size(), "lib.p"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot mount ADF device: (image in memory)\n");
}

TEST(AdfReader, DamagedImagesAreRefusedWithAReason) {
    using testsupport::AdfFixChecksum;
    using testsupport::AdfGetLong;
    using testsupport::AdfSetLong;
    const uint32_t root = AdfWriter::kRootBlock;

    // Two files that share a hash slot, and a third name of that slot that is not on the disk.
    std::vector<std::string> sameSlot = {"a0"};
    // Tries a1, a2 and so on until two of them hash to the slot of a0. Searching for them keeps
    // the test free of names worked out by hand.
    for (int i = 1; sameSlot.size() < 3; ++i) {
        const std::string candidate = testsupport::Cat("a", std::to_string(i));
        if (testsupport::AdfHashName(candidate, false) == testsupport::AdfHashName(sameSlot[0], false))
            sameSlot.push_back(candidate);
    }
    const std::string first = sameSlot[0], second = sameSlot[1], absent = sameSlot[2];
    // The old file system is needed here because its data blocks carry a checksum in the 24 bytes
    // ahead of their 488 bytes of content, and one case damages that. Several cases also rely on
    // the first file standing ahead of the second in their shared hash chain.
    AdfWriter writer(AdfFormat::kOfs);
    writer.AddFile(first, Pattern(100, 1)).AddFile(second, Pattern(100, 2));
    writer.AddFile("big", Pattern(488 * 80, 3)); // one extension block
    const Bytes good = writer.Build();
    const auto& at = writer.Placements();
    const uint32_t firstHeader = at.at(first).header, secondHeader = at.at(second).header;
    const uint32_t bigHeader = at.at("big").header, bigExt = at.at("big").extensions.at(0);
    const std::string mem = "(image in memory)";
    const std::string rootDamage = "Damaged root directory in ADF " + mem + ": ";

    // The lambdas capture by reference and the file pointers come from c_str(), so the strings and
    // block numbers above must outlive the table. A null file stands for the first file, and an
    // empty extractMessage means that extraction prints the same text as the listing.
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* file;
        std::string extractMessage;
        std::string listMessage; // empty: the listing still works
        std::string why;         // ReadAdfFile's, which prints nothing
    };
    const std::vector<Case> cases = {
        {"cyclic hash chain",
         [&](Bytes& im) {
             // The second header now leads back to the first. Looking up the absent name matches
             // neither, so the search goes round until the loop is noticed. The checksum is made
             // right again, or the block would be refused before its link is followed.
             AdfSetLong(im, secondHeader, 0x1F0, firstHeader);
             AdfFixChecksum(im, secondHeader);
         },
         absent.c_str(), "", rootDamage + "hash chain loops\n",
         "its root directory is damaged (hash chain loops)"},
        {"chain points past the end",
         [&](Bytes& im) {
             // Blocks are numbered 0 to 1759, so 1760 is the first number outside the image.
             // Asking for the second file forces the search through the changed link.
             AdfSetLong(im, firstHeader, 0x1F0, 1760);
             AdfFixChecksum(im, firstHeader);
         },
         second.c_str(), "", rootDamage + "directory entry block number past the end\n",
         "its root directory is damaged (directory entry block number past the end)"},
        {"hash slot points into the boot block",
         [&](Bytes& im) {
             // Block 1 belongs to the boot area, so it cannot hold a directory entry. The same
             // message covers numbers that are too low as well as too high.
             AdfSetLong(im, root, 0x18 + testsupport::AdfHashName("big", false) * 4, 1);
             AdfFixChecksum(im, root);
         },
         "big", rootDamage + "directory entry block number past the end\n",
         rootDamage + "directory entry block number past the end\n",
         "its root directory is damaged (directory entry block number past the end)"},
        {"data block number past the end",
         [&](Bytes& im) {
             // Block pointers fill their table from the end, so the only data block of this
             // 100-byte file is in entry 71, at 0x18 + 284 = 0x134. The listing does not follow
             // data pointers and still works.
             AdfSetLong(im, firstHeader, 0x18 + 71 * 4, 0xFFFFFFF0u);
             AdfFixChecksum(im, firstHeader);
         },
         nullptr, "data block number past the end\n", "",
         "the file is damaged (data block number past the end)"},
        {"file size larger than its blocks",
         [&](Bytes& im) {
             // The file owns one data block of 488 bytes, so 489 is the smallest size that no
             // longer fits.
             AdfSetLong(im, firstHeader, 0x144, 489);
             AdfFixChecksum(im, firstHeader);
         },
         nullptr, "its size runs past its blocks\n", "",
         "the file is damaged (its size runs past its blocks)"},
        {"file size larger than its extension blocks",
         [&](Bytes& im) {
             // This size needs 145 data blocks, while the file has 80: 72 named in its header and
             // 8 in its extension.
             AdfSetLong(im, bigHeader, 0x144, 488 * 72 * 2 + 1);
             AdfFixChecksum(im, bigHeader);
         },
         "big", "its size runs past its blocks\n", "", "the file is damaged (its size runs past its blocks)"},
        {"file size larger than the disk",
         [&](Bytes& im) {
             AdfSetLong(im, firstHeader, 0x144, 0xFFFFFFFFu);
             AdfFixChecksum(im, firstHeader);
         },
         nullptr, "its size runs past the disk\n", "", "the file is damaged (its size runs past the disk)"},
        {"extension block loop",
         [&](Bytes& im) {
             // The size of 105408 bytes needs 216 blocks, or three full tables. The extension gets
             // 72 entries that all name the file's own first data block, so that no empty entry
             // stops the reader early, and then names itself as the next extension. The reader
             // thus comes back to it for the third table.
             AdfSetLong(im, bigHeader, 0x144, 488 * 72 * 3);
             AdfFixChecksum(im, bigHeader);
             AdfSetLong(im, bigExt, 0x008, 72);
             for (int i = 0; i < 72; ++i)
                 AdfSetLong(im, bigExt, 0x18 + i * 4, AdfGetLong(im, bigHeader, 0x18 + 71 * 4));
             AdfSetLong(im, bigExt, 0x1F8, bigExt);
             AdfFixChecksum(im, bigExt);
         },
         "big", "extension blocks form a loop\n", "", "the file is damaged (extension blocks form a loop)"},
        {"extension block number past the end",
         [&](Bytes& im) {
             AdfSetLong(im, bigHeader, 0x1F8, 4000);
             AdfFixChecksum(im, bigHeader);
         },
         "big", "extension block number past the end\n", "",
         "the file is damaged (extension block number past the end)"},
        // The file's own header block is the file's damage; another file's before it in the hash
        // chain breaks the way to it, which is the directory's.
        {"wrong checksum in the file's header",
         [&](Bytes& im) { im[std::size_t{firstHeader} * 512 + 0x150] ^= 1; }, nullptr,
         "its header block fails its checksum\n", rootDamage + "damaged directory entry block\n",
         "the file is damaged (its header block fails its checksum)"},
        {"wrong checksum in the header before it in the chain",
         [&](Bytes& im) { im[std::size_t{firstHeader} * 512 + 0x150] ^= 1; }, second.c_str(),
         rootDamage + "damaged directory entry block\n", rootDamage + "damaged directory entry block\n",
         "its root directory is damaged (damaged directory entry block)"},
        {"wrong checksum in an extension block",
         [&](Bytes& im) { im[std::size_t{bigExt} * 512 + 0x100] ^= 1; }, "big", "damaged extension block\n",
         "", "the file is damaged (damaged extension block)"},
        {"wrong checksum in a data block",
         [&](Bytes& im) { im[std::size_t{at.at(first).data.at(0)} * 512 + 40] ^= 1; }, nullptr,
         "damaged data block\n", "", "the file is damaged (damaged data block)"},
        {"wrong checksum in the root block", [&](Bytes& im) { im[std::size_t{root} * 512 + 0x1B1] ^= 1; },
         nullptr, "Cannot mount volume from ADF: " + mem + "\n",
         "Cannot mount volume from ADF: " + mem + "\n", "its root block is damaged"},
        {"not a DOS disk", [&](Bytes& im) { im[0] = 'K'; }, nullptr,
         "Cannot mount volume from ADF: " + mem + "\n", "Cannot mount volume from ADF: " + mem + "\n",
         "it is not an AmigaDOS disk"},
        {"long-name file system", [&](Bytes& im) { im[3] = 7; }, nullptr,
         "Cannot mount volume from ADF: " + mem + "\n", "Cannot mount volume from ADF: " + mem + "\n",
         "its file system is of a kind the game does not read"},
        {"double-density image padded to high density", [&](Bytes& im) { im.resize(im.size() * 2); }, nullptr,
         "Cannot mount volume from ADF: " + mem + "\n", "Cannot mount volume from ADF: " + mem + "\n",
         "its root block is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so the changes do not add up.
        Bytes image = good;
        c.damage(image);
        const char* file = c.file ? c.file : first.c_str();
        std::string expected = c.extractMessage;
        // Messages that start with a capital "Cannot" or "Damaged" are complete; the rest are
        // details that get the file prefix. The match heeds case, so "damaged data block" becomes
        // "Damaged file 'a0' in ADF (image in memory): damaged data block".
        if (!expected.empty() && expected.rfind("Cannot", 0) != 0 && expected.rfind("Damaged", 0) != 0)
            expected = "Damaged file '" + std::string(file) + "' in ADF " + mem + ": " + expected;
        if (expected.empty())
            expected = c.listMessage;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Extract(image, file), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);

        testing::internal::CaptureStderr();
        ListPtr list = List(image, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.listMessage);
        // The list must be null exactly when a message is expected, so damage confined to one
        // file's contents may not spoil the listing.
        EXPECT_EQ(list == nullptr, !c.listMessage.empty());

        std::string why;
        EXPECT_EQ(ReadAdfFile(image, file, why), std::nullopt);
        EXPECT_EQ(why, c.why);
    }
}

// Random damage to every block the file system reads, with checksums made right so that the
// damage reaches the deeper checks. Nothing may crash, hang or read outside the image.
TEST(AdfReader, SurvivesRandomDamage) {
    for (AdfFormat format : {AdfFormat::kOfs, AdfFormat::kFfs}) {
        AdfWriter writer(format);
        writer.AddFile("small", Pattern(300, 1)).AddFile("big", Pattern(512 * 150, 2)).AddDirectory("dir");
        const Bytes good = writer.Build();
        std::vector<uint32_t> blocks = {AdfWriter::kRootBlock};
        for (const auto& [name, place] : writer.Placements()) {
            blocks.push_back(place.header);
            blocks.insert(blocks.end(), place.extensions.begin(), place.extensions.end());
            // Only the old file system has checksums and links in its data blocks. In the other
            // one they are plain content, where setting a checksum would have no meaning, so they
            // are left out.
            if (format == AdfFormat::kOfs && !place.data.empty())
                blocks.push_back(place.data.front());
        }
        // The fixed seed makes every run damage the same places, so a failure can be repeated.
        std::mt19937 rng(7);
        // The values sit at edges: 1759 is the last block and 1760 the first beyond it, 72 is a
        // full pointer table, and 489 is one byte more than an old-style data block holds.
        const uint32_t interesting[] = {0, 1, 2, 880, 1759, 1760, 0x7FFFFFFF, 0xFFFFFFFF, 72, 489};
        testing::internal::CaptureStderr();
        for (int round = 0; round < 3000; ++round) {
            Bytes image = good;
            const uint32_t block = blocks[rng() % blocks.size()];
            // One of the 128 four-byte words in a 512-byte block.
            const std::size_t offset = (rng() % 128) * 4;
            const uint32_t value = (rng() % 2) ? interesting[rng() % std::size(interesting)] : rng();
            testsupport::AdfSetLong(image, block, offset, value);
            // About one round in four keeps its stale checksum, so the refusal of such blocks is
            // exercised too.
            if (rng() % 4 != 0)
                testsupport::AdfFixChecksum(image, block);
            // A copied vector's storage ends exactly at its last byte, so the sanitizers see
            // any read past the image.
            for (const char* name : {"small", "big", "dir"})
                free_adf_file_data(extract_adf_file_from_buffer(image.data(), image.size(), name));
            // Results are not compared, since random damage may or may not hurt a given file. A
            // refused image passes null to the free functions, which must accept it.
            free_adf_file_list(list_adf_files_from_buffer(image.data(), image.size(), nullptr));
        }
        // Thousands of calls may print messages; capturing and dropping them keeps the test log
        // readable.
        testing::internal::GetCapturedStderr();
    }
}

TEST(AdfReader, ReadsImageFilesByPath) {
    testsupport::TempDir dir;
    AdfWriter(AdfFormat::kFfs)
        .AddFile("VL_Data", "data")
        .AddFile("slot1.sav", "s")
        .WriteTo(dir / "VL1AMIGA_DISK2.adf");
    // Players' copies come with names in any case.
    const std::string asked = (dir / "vl1amiga_disk2.ADF").string();
    FilePtr file(adf_file_from_path(asked.c_str(), "vl_data"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Contents(*file), (Bytes{'d', 'a', 't', 'a'}));
    ListPtr list(adf_list_from_path(asked.c_str(), ".SAV"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Names(*list), (std::set<std::string>{"slot1.sav"}));

    const std::string missing = (dir / "missing.adf").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(adf_file_from_path(missing.c_str(), "VL_Data"), nullptr);
    EXPECT_EQ(adf_list_from_path(missing.c_str(), nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cannot open ADF file: " + missing + "\nCannot open ADF file: " + missing + "\n");
    free_adf_file_data(nullptr);
    free_adf_file_list(nullptr);
}

// What our writer makes must be what an independent reader sees. Asking it for files by name in
// another case goes through its own name hashing, so that checks our hash too.
TEST(AdfWriter, AgreesWithUnadf) {
    if (std::system("command -v unadf >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unadf is not installed; the disk-image writer was not checked against it";
    for (AdfFormat format : {AdfFormat::kOfs, AdfFormat::kFfs}) {
        for (bool international : {false, true}) {
            SCOPED_TRACE(std::string(format == AdfFormat::kOfs ? "OFS" : "FFS") +
                         (international ? " international" : " plain"));
            testsupport::TempDir dir;
            AdfWriter writer(format, international);
            unsigned seed = 1;
            for (const auto& [name, size] : kFiles)
                writer.AddFile(name, Pattern(size, seed++));
            writer.AddFile("r\xe4tt.sav", "accented");
            writer.AddDirectory("saves");
            const std::string image = (dir / "disk.adf").string();
            writer.WriteTo(image);
            const Bytes built = writer.Build();

            const std::string listed = (dir / "listing").string();
            ASSERT_EQ(std::system(("unadf -l '" + image + "' >'" + listed + "' 2>&1").c_str()), 0);
            std::ifstream listedIn(listed);
            const std::string listing((std::istreambuf_iterator<char>(listedIn)),
                                      std::istreambuf_iterator<char>());
            // The leading spaces and the line end make the whole name match, so a longer name that
            // merely contains it does not count.
            for (const auto& [name, size] : kFiles)
                EXPECT_NE(listing.find("  " + name + "\n"), std::string::npos) << name;
            EXPECT_NE(listing.find("  saves/\n"), std::string::npos) << listing;

            const std::string out = (dir / "out").string();
            std::filesystem::create_directory(out);
            const std::string command = "unadf '" + image + "' -d '" + out + "' >/dev/null 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0);
            // Starts the seeds again to regenerate what was written. The loop must walk kFiles in
            // the same order as the one that added the files.
            seed = 1;
            for (const auto& [name, size] : kFiles) {
                SCOPED_TRACE(name);
                std::ifstream in(dir / "out" / name, std::ios::binary);
                ASSERT_TRUE(in) << "unadf did not extract it";
                const Bytes got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                EXPECT_EQ(got, Pattern(size, seed++));
            }
            EXPECT_TRUE(std::filesystem::is_directory(dir / "out" / "saves"));

            // By name, in capitals: found only when both sides hash the name the same way. The
            // accented capital folds to the small letter only on international disks.
            struct Lookup {
                std::string asked;
                std::size_t size;
                bool found;
            };
            for (const Lookup& lookup :
                 {Lookup{"LIB.P", kFiles[1].second, true}, Lookup{"vl_data", kFiles[6].second, true},
                  Lookup{"R\xc4TT.SAV", 8, international}}) {
                SCOPED_TRACE(lookup.asked);
                const std::string one = (dir / "one").string();
                // Each lookup starts with an empty folder, so a file extracted by an earlier one
                // cannot count as found.
                std::filesystem::remove_all(one);
                std::filesystem::create_directory(one);
                // The exit status is not checked, because some of these names are meant to be
                // absent; the size of the resulting file decides.
                std::system(("unadf '" + image + "' '" + lookup.asked + "' -d '" + one + "' >/dev/null 2>&1")
                                .c_str());
                std::error_code ec;
                // unadf leaves an empty file behind for a name it cannot find.
                const auto size = std::filesystem::file_size(dir / "one" / lookup.asked, ec);
                EXPECT_EQ(!ec && size == lookup.size, lookup.found);
                testing::internal::CaptureStderr();
                // Our reader gets the image from the same writer and must agree with unadf on each
                // name. The capture only hides the message printed for a name that is not found.
                EXPECT_EQ(Extract(built, lookup.asked.c_str()) != nullptr, lookup.found);
                testing::internal::GetCapturedStderr();
            }
        }
    }
}

} // namespace
