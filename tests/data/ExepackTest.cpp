/*
 * Tests reading and writing MZ executables and undoing EXEPACK compression. Sample programs are
 * packed by a test-only packer, unpacked again, and compared field by field with what went in;
 * smaller tests feed the size fields, checksum, decompressor and header parser by hand. The
 * failure tests start from one good packed file, change a few bytes or cut it, and expect an exact
 * error text. Since the checks run in a fixed order, each change must leave everything examined
 * earlier intact, or a different error would come back first.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/Exepack.h"
#include "support/ExepackWriter.h"

namespace {

using Bytes = std::vector<unsigned char>;
using exepack::MzExe;
using exepack::Relocation;

uint16_t Get16(const Bytes& b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
// Keeps only the low 16 bits of v and writes them low byte first, as MZ fields are stored.
void Set16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated. Such data has
// hardly any runs for the packer to shorten.
Bytes RandomBytes(std::size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<unsigned char>(rng());
    return out;
}

// The 1000 zeros between two random stretches give the packer one long run to fill and data on
// both sides to copy. The body is 1377 bytes, one more than 86 paragraphs, so it also needs
// padding. A relocation is written segment first, and these are deliberately not in segment order.
MzExe SampleExe() {
    MzExe exe;
    exe.e_minalloc = 0x40;
    exe.e_maxalloc = 0xFFFF;
    exe.e_ss = 0x1234;
    exe.e_sp = 0x200;
    exe.e_ip = 0x10;
    exe.e_cs = 0x0002;
    exe.e_ovno = 0;
    exe.body = RandomBytes(300, 7);
    exe.body.insert(exe.body.end(), 1000, 0x00);
    const Bytes tail = RandomBytes(77, 8);
    exe.body.insert(exe.body.end(), tail.begin(), tail.end());
    exe.relocations = {{0x0000, 0x0010}, {0x1000, 0x0020}, {0x0000, 0x0030}, {0x3000, 0xFFFE}};
    return exe;
}

// Where the packer's header starts in a file written with a 512-byte MZ header.
std::size_t BlockStart(const Bytes& file) {
    // The word at 22 is the code segment, counted in paragraphs from the end of the MZ header. In
    // a packed file it points at the packer's header.
    return 512 + std::size_t{Get16(file, 22)} * 16;
}

TEST(Exepack, SizeFieldsDecodeAndEncode) {
    struct Case {
        uint16_t cblp, cp;
        std::optional<uint64_t> size;
    };
    // The first number is the bytes used in the last 512-byte page, with 0 meaning a full page,
    // and the second is the page count. So 100/3 is 2 x 512 + 100 = 1124, 100/0 has no page to be
    // partly full, and 512 is out of range because a full page is written as 0.
    const Case cases[] = {
        {0, 3, 1536},           {100, 3, 1124}, {100, 0, std::nullopt},
        {512, 3, std::nullopt}, {511, 1, 511},  {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cblp) + "/" + std::to_string(c.cp));
        EXPECT_EQ(exepack::DecodeSize(c.cblp, c.cp), c.size);
    }
    EXPECT_EQ(exepack::EncodeSize(1536), (std::pair<uint16_t, uint16_t>{0, 3}));
    EXPECT_EQ(exepack::EncodeSize(1124), (std::pair<uint16_t, uint16_t>{100, 3}));
    EXPECT_EQ(exepack::EncodeSize(uint64_t{0xFFFF} * 512), (std::pair<uint16_t, uint16_t>{0, 0xFFFF}));
    // One byte more would need page 65536, which the 16-bit count can't hold.
    EXPECT_FALSE(exepack::EncodeSize(uint64_t{0xFFFF} * 512 + 1));
}

TEST(Exepack, WritesAPlainExecutableWithItsRelocationAndChecksum) {
    MzExe exe;
    exe.relocations = {{0x1234, 0x5678}};
    exe.body = {1, 2, 3};
    Bytes file;
    ASSERT_TRUE(exepack::WriteMz(exe, file));
    // The relocation fits between byte 28 and the end of the 512-byte header, so only the three
    // body bytes are added.
    ASSERT_EQ(file.size(), 515u);
    EXPECT_EQ(Get16(file, 8), 32);  // e_cparhdr
    EXPECT_EQ(Get16(file, 24), 28); // e_lfarlc
    // On disk the offset comes before the segment, the reverse of the struct's order.
    EXPECT_EQ(Get16(file, 28), 0x5678);
    EXPECT_EQ(Get16(file, 30), 0x1234);
    // The stored checksum is chosen so that all words, itself included, add up to 0xFFFF in 16
    // bits. The file has 515 bytes, so the last one counts as a word with a zero high byte.
    uint32_t sum = 0;
    for (std::size_t i = 0; i < file.size(); i += 2)
        sum += file[i] | (i + 1 < file.size() ? file[i + 1] << 8 : 0);
    EXPECT_EQ(sum & 0xFFFF, 0xFFFFu);

    // 512 + 1024 fills three pages exactly, which must be stored as 0 and 3.
    MzExe big;
    big.body.assign(1024, 0xAB);
    ASSERT_TRUE(exepack::WriteMz(big, file));
    EXPECT_EQ(file.size(), 1536u);
    EXPECT_EQ(Get16(file, 2), 0);
    EXPECT_EQ(Get16(file, 4), 3);

    // Back through the reader: every kept field survives.
    const MzExe sample = SampleExe();
    ASSERT_TRUE(exepack::WriteMz(sample, file));
    const std::optional<MzExe> back = exepack::ParseMz(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->relocations, sample.relocations);
    EXPECT_EQ(back->body, sample.body);
    EXPECT_EQ(back->e_ss, sample.e_ss);
    EXPECT_EQ(back->e_minalloc, sample.e_minalloc);
    EXPECT_EQ(back->e_ip, sample.e_ip);
}

TEST(Exepack, WriterRefusesWhatTheHeaderCannotHold) {
    Bytes file;
    std::string error;
    MzExe many;
    // The count field has 16 bits, so 65535 is the most it can hold.
    many.relocations.resize(65536);
    EXPECT_FALSE(exepack::WriteMz(many, file, &error));
    EXPECT_EQ(error, "too many relocations");
    MzExe huge;
    // The body alone already has the largest size the fields can express, so any header pushes it
    // over.
    huge.body.resize(uint64_t{0xFFFF} * 512);
    EXPECT_FALSE(exepack::WriteMz(huge, file, &error));
    EXPECT_EQ(error, "EXE size too large to represent");
}

TEST(Exepack, ChecksumCarriesAnOddByteIntoTheNextRange) {
    exepack::MzChecksum split;
    const Bytes a = {0x01, 0x02, 0x03};
    const Bytes b = {0x04, 0x05};
    // Leaves 0x03 waiting as a low byte. The next range must begin by completing it to 0x0403, not
    // start a new word with 0x04.
    split.Update(a);
    split.Update(b);
    exepack::MzChecksum whole;
    const Bytes all = {0x01, 0x02, 0x03, 0x04, 0x05};
    whole.Update(all);
    EXPECT_EQ(split.Sum(), whole.Sum());
    EXPECT_EQ(whole.Sum(), 0x0201 + 0x0403 + 0x05);
}

TEST(Exepack, RoundTripsThroughThePacker) {
    struct Case {
        const char* name;
        Bytes body;
        std::vector<Relocation> relocations;
        testsupport::ExepackOptions options;
    };
    // The first two runs are 70000 bytes each, more than a command's 16-bit length can hold, so
    // each must be split over several commands.
    Bytes longRuns(200000, 0x00);
    for (std::size_t i = 70000; i < 140000; ++i)
        longRuns[i] = 0x5A;
    // Random stretches of 0xFFFE and 0x10003 bytes lie just below and just above the 16-bit length
    // limit, with short runs placed around them.
    Bytes nearCopy = RandomBytes(0xFFFE, 1);
    const Bytes more = RandomBytes(0x10003, 2);
    Bytes copies = RandomBytes(0x20, 3);
    copies.insert(copies.end(), 64, 0x11);
    copies.insert(copies.end(), nearCopy.begin(), nearCopy.end());
    copies.insert(copies.end(), 32, 0x22);
    copies.insert(copies.end(), more.begin(), more.end());
    // Uses groups 0, 3, 6, 9, 12 and 15 of the sixteen 0x1000-wide segment groups, so that empty
    // groups lie between filled ones and the last one is reached.
    std::vector<Relocation> groups;
    for (uint16_t g = 0; g < 16; g += 3)
        for (uint16_t k = 0; k < 3; ++k)
            groups.push_back({static_cast<uint16_t>(g * 0x1000), static_cast<uint16_t>(0x100 * k + g)});
    // The first two options are the header length and skip_len. A skip_len of 3 skips two
    // paragraphs, so 1 means no skip, which is also what the 16-byte header stands for, having no
    // such field.
    const Case cases[] = {
        {"long runs", longRuns, {}, {}},
        {"copies near 0xFFFF", copies, {}, {}},
        {"relocation groups", SampleExe().body, groups, {}},
        {"16-byte header", SampleExe().body, SampleExe().relocations, {16, 1, 8}},
        {"skip of two paragraphs", SampleExe().body, {}, {18, 3, 8}},
        {"nothing packs", RandomBytes(333, 9), {}, {}},
        {"empty image", {}, {}, {}},
        {"odd length", Bytes(17, 0x33), {}, {18, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MzExe exe = SampleExe();
        exe.body = c.body;
        exe.relocations = c.relocations;
        const Bytes packed = testsupport::PackExe(exe, c.options);
        const exepack::UnpackResult result = exepack::Unpack(packed);
        ASSERT_TRUE(ExepackResultOk(result)) << result.error;
        const std::optional<MzExe> plain = exepack::ParseMz(result.bytes);
        ASSERT_TRUE(plain);
        // Packing works in whole paragraphs, so the body is compared with its padded form, and
        // relocations are compared in normalised form. e_minalloc isn't compared here because
        // unpacking adjusts it; the next test works it out.
        EXPECT_EQ(plain->body, testsupport::PaddedBody(c.body));
        EXPECT_EQ(plain->relocations, testsupport::NormalisedRelocations(c.relocations));
        EXPECT_EQ(plain->e_ss, exe.e_ss);
        EXPECT_EQ(plain->e_sp, exe.e_sp);
        EXPECT_EQ(plain->e_ip, exe.e_ip);
        EXPECT_EQ(plain->e_cs, exe.e_cs);
        EXPECT_EQ(plain->e_maxalloc, exe.e_maxalloc);
    }
}

TEST(Exepack, MinallocMakesUpForTheShrunkenImage) {
    MzExe exe = SampleExe();
    exe.relocations.clear();
    exe.body.assign(4096, 0);
    const Bytes packed = testsupport::PackExe(exe);
    const std::optional<MzExe> outer = exepack::ParseMz(packed);
    ASSERT_TRUE(outer);
    const exepack::UnpackResult result = exepack::Unpack(packed);
    ASSERT_TRUE(ExepackResultOk(result));
    // The memory asked for beyond the image shrinks by as much as the image grows, so the total
    // stays the same. The unpacked image is 4096 / 16 = 256 paragraphs; had the packed body 20,
    // the result would be 64 + 20 - 256 = -172, which is raised to 0.
    const int expected = exe.e_minalloc + static_cast<int>((outer->body.size() + 15) / 16) - 4096 / 16;
    EXPECT_EQ(exepack::ParseMz(result.bytes)->e_minalloc, std::max(expected, 0));

    // Random bytes pack larger than they are: the packed file's minalloc grows the other way
    // and can no longer be written.
    exe.body = RandomBytes(4096, 5);
    Bytes tooLarge = testsupport::PackExe(exe);
    // The word at 10 is e_minalloc. Already at its maximum, it overflows as soon as the adjustment
    // is positive.
    Set16(tooLarge, 10, 0xFFFF);
    EXPECT_EQ(exepack::Unpack(tooLarge).error, "e_minalloc too large");
}

TEST(Exepack, DecompressorFollowsItsCommands) {
    // fill byte 0x00, length 4, command fill+last, three bytes of padding.
    Bytes buffer = {0xAA, 0xAA, 0xAA, 0x00, 0x04, 0x00, 0xB1, 0xFF, 0xFF, 0xFF};
    std::string error;
    // Commands are read from the end backwards: padding, command 0xB1, length 4, fill byte 0x00.
    // Output also goes backwards from byte 12, so the zeros land in bytes 8 to 11. The low bit of
    // 0xB1 marks the last command, after which everything below stays where it is, including the
    // spent command bytes.
    ASSERT_TRUE(exepack::Decompress(buffer, buffer.size(), 12, &error)) << error;
    const Bytes expected = {0xAA, 0xAA, 0xAA, 0x00, 0x04, 0x00, 0xB1, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(buffer, expected);

    struct Broken {
        const char* name;
        Bytes buffer;
        std::size_t destEnd;
        const char* error;
    };
    // The number is where output ends, and writing moves down from it. A fill of 8 from 4 would
    // pass below byte 0, and so would a copy of 4 from 2. In "hole left" one byte goes to position
    // 8 while the source covers only 0 to 3, so bytes 4 to 7 would never be set.
    const Broken broken[] = {
        {"no command", {0x01, 0xB1}, 4, "EXEPACK read overflow"},
        {"no fill byte", {0x04, 0x00, 0xB1}, 4, "EXEPACK read overflow"},
        {"fill below start", {0x00, 0x08, 0x00, 0xB1}, 4, "EXEPACK fill overflow"},
        {"copy beyond source", {0x10, 0x00, 0xB3}, 20, "EXEPACK read overflow"},
        {"copy below start", {1, 2, 3, 4, 0x04, 0x00, 0xB3}, 2, "EXEPACK copy overflow"},
        {"unknown command", {0x00, 0x00, 0xB4}, 4, "unknown EXEPACK command"},
        {"hole left", {0x07, 0x01, 0x00, 0xB1}, 9, "EXEPACK decompression gap"},
        {"only padding", Bytes(15, 0xFF), 4, "EXEPACK read overflow"},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.name);
        Bytes copy = b.buffer;
        error.clear();
        EXPECT_FALSE(exepack::Decompress(copy, copy.size(), b.destEnd, &error));
        EXPECT_EQ(error, b.error);
    }
    // The stated compressed length of 5 is larger than the one-byte buffer and must be refused
    // before reading.
    Bytes shortBuffer = {0x00};
    EXPECT_FALSE(exepack::Decompress(shortBuffer, 5, 5, &error));
}

TEST(Exepack, HeaderLengthsAndStubPattern) {
    const Bytes h16 = {1, 0, 2, 0, 0, 0, 16, 0, 3, 0, 4, 0, 5, 0, 0x52, 0x42};
    exepack::ExepackHeader header;
    // The 16-byte form is eight words with the signature last. It has no skip_len, so the parser
    // supplies 1; the 18-byte form puts that word just before the signature.
    ASSERT_TRUE(exepack::ParseHeader(h16.data(), h16.size(), header));
    EXPECT_EQ(header.skip_len, 1);
    EXPECT_EQ(header.dest_len, 5);
    std::string error;
    // h16 holds only 16 bytes, so the length has to be rejected before the data is read.
    EXPECT_FALSE(exepack::ParseHeader(h16.data(), 17, header, &error));
    EXPECT_EQ(error, "unknown EXEPACK header length");
    const Bytes h18 = {1, 0, 2, 0, 0, 0, 16, 0, 3, 0, 4, 0, 5, 0, 7, 0, 0x52, 0x43};
    EXPECT_FALSE(exepack::ParseHeader(h18.data(), h18.size(), header, &error));
    EXPECT_EQ(error, "bad EXEPACK signature");

    Bytes stub(40, 0x90);
    EXPECT_FALSE(exepack::FindRelocationTable(stub));
    std::copy(std::begin(exepack::kStubErrorExit), std::end(exepack::kStubErrorExit), stub.begin() + 3);
    // The relocation table follows the exit pattern and its message, 29 bytes in all: 3 + 29 = 32.
    EXPECT_EQ(exepack::FindRelocationTable(stub), 32u);
    // The pattern too close to the end to leave room for its message.
    Bytes late(30, 0x90);
    std::copy(std::begin(exepack::kStubErrorExit), std::end(exepack::kStubErrorExit), late.begin() + 20);
    EXPECT_FALSE(exepack::FindRelocationTable(late));
}

TEST(Exepack, BrokenFilesGiveTheirReason) {
    MzExe exe = SampleExe();
    const Bytes good = testsupport::PackExe(exe);
    ASSERT_TRUE(ExepackResultOk(exepack::Unpack(good)));
    const std::size_t block = BlockStart(good);
    // The default header is 18 bytes and the stub follows it. The cases below change its byte 24,
    // part of the exit pattern, and the word at 53, a relocation count.
    const std::size_t stub = block + 18;
    // This length covers the header, the stub and the packed relocations, so changing it moves the
    // end of the relocation table.
    const uint16_t blockSize = Get16(good, block + 6);

    Bytes withRelocation;
    // A packed file has no relocations of its own in the MZ header. Adding one and writing it
    // again gives a well-formed file that only the unpacker refuses.
    MzExe relocated = *exepack::ParseMz(good);
    relocated.relocations = {{1, 2}};
    ASSERT_TRUE(exepack::WriteMz(relocated, withRelocation));

    Bytes plain;
    MzExe unrelocated = exe;
    unrelocated.relocations.clear();
    // An entry segment 65536 bytes into a body of 1377 can't point at a packer's header.
    unrelocated.e_cs = 0x1000;
    ASSERT_TRUE(exepack::WriteMz(unrelocated, plain));
    // Compressed data ends just before the block, padded with 0xFF. Stepping back over the padding
    // finds the command the decompressor reads first.
    std::size_t lastCommand = block - 1;
    while (good[lastCommand] == 0xFF)
        --lastCommand;

    struct Broken {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* error;
    };
    const Broken broken[] = {
        {"magic", [](Bytes& f) { f[0] = 'Z'; }, "bad EXE magic"},
        {"last page 512", [](Bytes& f) { Set16(f, 2, 512); }, "invalid EXE size encoding"},
        {"relocations in header", [](Bytes& f) { Set16(f, 6, 1), Set16(f, 24, 4); },
         "relocation table overlaps header"},
        {"relocations past end",
         [](Bytes& f) {
             Set16(f, 6, 1);
             Set16(f, 24, 0xFFF0);
             f.resize(600);
         },
         "unexpected EOF before relocations"},
        {"relocations cut",
         [](Bytes& f) {
             // 200 entries of 4 bytes from byte 28 would end at 828, past the 600 bytes left.
             Set16(f, 6, 200);
             f.resize(600);
         },
         "unexpected EOF reading relocations"},
        {"header paragraphs too few", [](Bytes& f) { Set16(f, 8, 1); }, "EXE header too short"},
        {"header past data", [](Bytes& f) { Set16(f, 8, 0xFFFF); }, "unexpected EOF before end of header"},
        {"declared size inside header",
         [](Bytes& f) {
             // Both fields at 0 declare a size of 0, less than the 512-byte header.
             Set16(f, 2, 0);
             Set16(f, 4, 0);
         },
         "EXE too short to contain header"},
        {"body cut", [](Bytes& f) { f.resize(f.size() - 1); }, "unexpected EOF reading EXE body"},
        {"relocated before unpacking", [&](Bytes& f) { f = withRelocation; },
         "relocations before decompression are not supported"},
        {"already unpacked", [&](Bytes& f) { f = plain; }, "EXEPACK header past end of file"},
        {"block past end", [](Bytes& f) { Set16(f, 22, 0x7FFF); }, "EXEPACK header past end of file"},
        {"header length", [](Bytes& f) { Set16(f, 20, 17); }, "unknown EXEPACK header length"},
        {"signature", [&](Bytes& f) { f[block + 17] = 0; }, "bad EXEPACK signature"},
        {"block size below header", [&](Bytes& f) { Set16(f, block + 6, 10); }, "EXEPACK block too short"},
        {"block size past end", [&](Bytes& f) { Set16(f, block + 6, blockSize + 1); },
         "EXEPACK block too short"},
        {"stub without exit", [&](Bytes& f) { f[stub + 24] = 0; }, "unknown EXEPACK decompression stub"},
        {"relocations truncated", [&](Bytes& f) { Set16(f, block + 6, blockSize - 2); },
         "EXEPACK relocation table truncated"},
        {"relocation count too high", [&](Bytes& f) { Set16(f, stub + 53, 0x7FFF); },
         "EXEPACK relocation table truncated"},
        {"bytes after relocations",
         [&](Bytes& f) {
             Set16(f, block + 6, blockSize + 2);
             f.push_back(0);
             f.push_back(0);
             // The declared size must grow with the file, or the two added bytes wouldn't count as
             // part of the body. For 1300 bytes the fields would be 276 and 3.
             Set16(f, 2, static_cast<unsigned>(f.size() % 512));
             Set16(f, 4, static_cast<unsigned>((f.size() + 511) / 512));
         },
         "EXEPACK stub/relocs size mismatch"},
        {"skip_len 0", [&](Bytes& f) { Set16(f, block + 14, 0); }, "invalid EXEPACK skip_len"},
        {"skip past packed part", [&](Bytes& f) { Set16(f, block + 14, 0x8000); },
         "invalid EXEPACK skip_len"},
        {"last command unknown", [&](Bytes& f) { f[lastCommand] = 0xB4; }, "unknown EXEPACK command"},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.name);
        Bytes file = good;
        b.damage(file);
        const exepack::UnpackResult result = exepack::Unpack(file);
        EXPECT_FALSE(ExepackResultOk(result));
        // A failure must not hand out partly unpacked bytes.
        EXPECT_TRUE(result.bytes.empty());
        EXPECT_EQ(result.error, b.error);
    }
}

TEST(Exepack, EveryTruncationFailsCleanly) {
    const Bytes good = testsupport::PackExe(SampleExe());
    // Tries each length short of the full file. Below 28 the fixed MZ fields are incomplete, below
    // 512 the header is cut, and from there on the body is shorter than the size fields declare.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const exepack::UnpackResult result = exepack::Unpack(std::span(good.data(), n));
        ASSERT_FALSE(ExepackResultOk(result)) << n;
        EXPECT_TRUE(result.bytes.empty());
        if (n < 28)
            EXPECT_EQ(result.error, "EXE too short for header");
        else
            EXPECT_EQ(result.error,
                      n < 512 ? "unexpected EOF before end of header" : "unexpected EOF reading EXE body");
    }
}

} // namespace
