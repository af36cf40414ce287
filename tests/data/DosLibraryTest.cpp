/*
 * Builds small DOS picture libraries in memory, reads them back and compares the result with the
 * pictures they were made from. Data goes from planar pictures through the library writer to the
 * index reader, whose entries then locate packed bytes, and the unpacked planes are turned into
 * colours with a palette. Some tests skip the library and hand the unpacker an entry with a few
 * packed bytes, so that a single rule can be checked. Other tests patch, cut or lengthen a
 * well-formed library and check the exact refusal text or the length kept. The tests share no
 * state: what they have in common is the helpers at the top.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/BitmapLibrary.h"
#include "data/DosLibrary.h"
#include "support/LibraryWriter.h"

namespace {

using Bytes = std::vector<unsigned char>;
using testsupport::BuildDosBitmapLibrary;
using testsupport::DosLibraryPicture;
using testsupport::DosPictureFromIndices;

// An empty result means that the call returned normally, so a refusal has to be checked by its
// text. Exceptions not derived from std::runtime_error pass through and fail the test.
std::string ErrorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const std::runtime_error& err) {
        return err.what();
    }
    return "";
}

// Makes an entry for functions that are handed the packed bytes directly: offset and size are not
// set here, so it must not be used to find data in a library. Width and height are cut to 16 bits,
// and markers past the sixteenth are dropped.
DOSBitmapEntry_t Entry(int width, int height, uint8_t flag, bool game2Form,
                       std::vector<uint8_t> markers = {}) {
    DOSBitmapEntry_t e;
    e.width = static_cast<uint16_t>(width);
    e.height = static_cast<uint16_t>(height);
    e.flag = flag;
    e.formatFlag = game2Form;
    for (std::size_t i = 0; i < markers.size() && i < 16; ++i)
        e.markers[i] = markers[i];
    return e;
}

// Pictures whose planes hold every kind of token: long and single runs of 0x00 and 0xFF,
// bytes equal to the writer's markers, and plain bytes.
std::vector<DosLibraryPicture> SamplePictures() {
    std::vector<DosLibraryPicture> pics;
    std::vector<uint8_t> a(32 * 20);
    // Colours change every 7 pixels while a plane byte covers 8, so the changes fall inside bytes
    // and the planes get mixed bit patterns as well as runs.
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<uint8_t>((i / 7) % 16);
    pics.push_back(DosPictureFromIndices(32, 20, 0, a));
    pics.push_back(DosPictureFromIndices(24, 16, 2, std::vector<uint8_t>(24 * 16, 1)));
    DosLibraryPicture odd;
    odd.width = 64;
    odd.height = 8;
    odd.flag = 1;
    // Not zero, so that the round trip can tell a record form that stores this field from one that
    // does not.
    odd.extra = 0x5A;
    odd.planar.assign(64 / 8 * 8 * 4, 0x00);
    // Every third byte is overwritten and the two between stay 0x00, which gives short zero runs.
    // Offset 0 becomes 0xFF, 3 stays 3, 6 becomes 0xAB, 9 stays 9 and 12 becomes 0xCD. The planes
    // hold 64 / 8 x 8 x 4 = 256 bytes, so the offsets used as values fit in a byte.
    for (std::size_t i = 0; i < odd.planar.size(); i += 3)
        odd.planar[i] = static_cast<unsigned char>(i % 5 == 0   ? 0xFF
                                                   : i % 5 == 1 ? 0xAB
                                                   : i % 5 == 2 ? 0xCD
                                                                : i);
    pics.push_back(odd);
    return pics;
}

TEST(DosLibrary, RoundTripsInBothForms) {
    const std::vector<DosLibraryPicture> pics = SamplePictures();
    for (bool game2Form : {false, true}) {
        SCOPED_TRACE(game2Form ? "28-byte records" : "30-byte records");
        const Bytes file = BuildDosBitmapLibrary(pics, game2Form);
        const DosBitmapLibrary library = ReadDosBitmapLibrary(file, game2Form);
        // Both sizes are asserted before the loop, because it indexes the entries by picture
        // number and would run past the end if a record were missing.
        ASSERT_EQ(library.count, pics.size());
        ASSERT_EQ(library.entries.size(), pics.size());
        for (std::size_t i = 0; i < pics.size(); ++i) {
            const DOSBitmapEntry_t& e = library.entries[i];
            EXPECT_EQ(e.width, pics[i].width);
            EXPECT_EQ(e.height, pics[i].height);
            EXPECT_EQ(e.flag, pics[i].flag);
            EXPECT_EQ(e.size, pics[i].planar.size());
            // The 28-byte record does not carry this value, so it has to come back as 0 whatever
            // the picture held.
            EXPECT_EQ(e.extra, game2Form ? 0 : pics[i].extra);
            // The header is the 16-bit count plus the whole record table. For these three pictures
            // that is 2 + 28 x 3 = 86 bytes or 2 + 30 x 3 = 92.
            EXPECT_EQ(e.headerSize, 2 + (game2Form ? 28 : 30) * 3);
            EXPECT_EQ(e.formatFlag, game2Form);
            EXPECT_EQ(DecodeDosEntry(file, e), pics[i].planar) << i;
        }
    }
}

TEST(DosLibrary, UnpacksTheFormsEdgeCases) {
    // A literal marker byte escaped in game 2's form; in game 1's form the same bytes are a
    // one-byte run of zeros.
    const Bytes escaped = {0xBC, 0x00, 0x00};
    // In game 2's form the byte after 0x00 can pick a marker by its place in the list: here 0
    // picks the first, 0x11.
    EXPECT_EQ(UnpackDosPictureData(Entry(8, 1, 2, true, {0x11, 0x22}), escaped), Bytes{0x11});
    EXPECT_EQ(UnpackDosPictureData(Entry(8, 1, 2, false, {0x11, 0x22}), escaped), Bytes{0x00});
    // A run crossing the limit is kept whole.
    for (bool form : {false, true}) {
        // The byte after 0xFF is the run length less one, so 0x03 gives four bytes. An 8 x 1
        // picture in one plane needs a single byte, which means callers must accept output longer
        // than the picture. The 32 x 1 picture below needs exactly those four.
        EXPECT_EQ(UnpackDosPictureData(Entry(8, 1, 2, form), {0xBC, 0xFF, 0x03}), Bytes(4, 0xFF));
        EXPECT_EQ(UnpackDosPictureData(Entry(32, 1, 2, form), {0xBC, 0xFF, 0x03}), Bytes(4, 0xFF));
    }
    // A wrong first byte and missing data both give an empty result instead of an exception, so
    // callers have to test for empty.
    EXPECT_TRUE(UnpackDosPictureData(Entry(8, 1, 2, false), {0xBD, 0x41}).empty());
    EXPECT_TRUE(UnpackDosPictureData(Entry(8, 1, 2, false), {}).empty());
    // Each marker stands for its own run of the DOS table.
    std::vector<uint8_t> list(16);
    for (int k = 0; k < 16; ++k)
        list[static_cast<std::size_t>(k)] = static_cast<uint8_t>(0x30 + k);
    // The markers 0x34, 0x35 and 0x3F stand at places 4, 5 and 15 of the list. The expected output
    // is four zeros, two 0xFF and then zeros up to 16 bytes, the size of 16 x 2 pixels in four
    // planes.
    EXPECT_EQ(UnpackDosPictureData(Entry(16, 2, 0, false, list), {0xBC, 0x34, 0x35, 0x3F}),
              (Bytes{0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x00}));
    // A marker list ends at its first zero: later markers are plain bytes.
    EXPECT_EQ(UnpackDosPictureData(Entry(16, 1, 2, false, {0x30, 0x00, 0x32}), {0xBC, 0x32, 0x30}),
              (Bytes{0x32, 0x00}));
    // Data ending early is padded; a lone 0x00 as the last byte stops.
    EXPECT_EQ(UnpackDosPictureData(Entry(16, 2, 0, false), {0xBC, 0x41, 0x00}), [] {
        Bytes b(16, 0);
        b[0] = 0x41;
        return b;
    }());
}

TEST(DosLibrary, TheStartsCheckAndTheUnpackerRefuseTheSamePictures) {
    // A picture larger than the cap: 2048 x 2048 in four planes unpacks to 2 MiB, one row more
    // past it.
    const DOSBitmapEntry_t pastCap = Entry(2048, 2049, 0, false);
    const DOSBitmapEntry_t atCap = Entry(2048, 2048, 0, false);
    const std::string notPacked = "do not start as packed pictures";
    // Ties the number written out in the message below to the constant: changing the cap stops
    // compilation here until the text is changed too.
    static_assert(kMaxPictureBytes == 2097152);
    const std::string tooLarge = "would unpack past 2097152 bytes";
    const struct {
        const char* name;
        DOSBitmapEntry_t entry;
        Bytes packed;
        std::string refusal; // empty: it unpacks
    } cases[] = {
        {"packed", Entry(8, 1, 2, false), {0xBC, 0x41}, ""},
        {"another first byte", Entry(8, 1, 2, false), {0x55, 0x41}, notPacked},
        {"the mark one lower", Entry(8, 1, 2, true), {0xBB, 0x41}, notPacked},
        {"no packed bytes", Entry(8, 1, 2, false), {}, notPacked},
        {"the mark alone", Entry(8, 1, 2, false), {0xBC}, ""},
        {"at the cap", atCap, {0xBC, 0x00, 0xFF}, ""},
        {"past the cap", pastCap, {0xBC, 0x00, 0xFF}, tooLarge},
        {"past the cap, not packed", pastCap, {0x55}, notPacked},
    };
    // Each row asks three functions about the same bytes, and they must agree, since a picture
    // passed by the check but not unpacked would come out empty later. The last row breaks both
    // rules and expects the packed-start text, which fixes the order: the first byte is judged
    // before the size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* refusal = DosPictureRefusal(c.entry, c.packed);
        // A null refusal means that the picture unpacks. It is turned into an empty string because
        // a std::string cannot be built from a null pointer.
        EXPECT_EQ(refusal ? std::string(refusal) : "", c.refusal);
        EXPECT_EQ(DosPictureRefused(c.entry, c.packed), !c.refusal.empty());
        EXPECT_EQ(UnpackDosPictureData(c.entry, c.packed).empty(), !c.refusal.empty());
    }
    // Over a library, the start's view of a record's packed bytes is the reader's.
    Bytes library = BuildDosBitmapLibrary(SamplePictures(), false);
    const DosBitmapLibrary index = ReadDosBitmapLibrary(library, false);
    for (const DOSBitmapEntry_t& e : index.entries) {
        const Bytes read = ReadDosBitmapData(library, e);
        const std::span<const unsigned char> seen = DosPackedBytes(library, e);
        EXPECT_TRUE(std::equal(seen.begin(), seen.end(), read.begin(), read.end()));
    }
    // An offset equal to the file's length puts the data past the end once the header size is
    // added. The view is then empty instead of throwing, and empty data counts as refused.
    DOSBitmapEntry_t outside = index.entries.back();
    outside.offset = static_cast<uint32_t>(library.size());
    EXPECT_TRUE(DosPackedBytes(library, outside).empty());
    EXPECT_TRUE(DosPictureRefused(outside, DosPackedBytes(library, outside)));
}

TEST(DosLibrary, FourPlanesLieOneAfterAnother) {
    std::vector<uint8_t> indices(16 * 2);
    // Both rows run through indices 0 to 15, so each plane has set and clear bits and a swapped
    // plane order would give wrong colours.
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i % 16);
    const DosLibraryPicture pic = DosPictureFromIndices(16, 2, 0, indices);
    ASSERT_EQ(pic.planar.size(), 16u);
    const std::vector<VlLibColor> palette =
        MakeEgaPalette(std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    const std::vector<VlLibColor> pixels = DosPlanarToColors(pic.planar, 16, 2, 0, palette);
    ASSERT_EQ(pixels.size(), 32u);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(pixels[i], palette[indices[i]]) << i;
    // One plane (flag 2): the white-ground variant, set bits black.
    const std::vector<VlLibColor> one = DosPlanarToColors({0x80}, 8, 1, 2, MakeDefaultDosPalette(2));
    EXPECT_EQ(one[0], (VlLibColor{0, 0, 0, 255}));
    EXPECT_EQ(one[1], (VlLibColor{255, 255, 255, 255}));
    // An index outside a short palette leaves the pixel transparent.
    const std::vector<VlLibColor> shortPalette = DosPlanarToColors(pic.planar, 16, 2, 0, {{1, 2, 3, 255}});
    EXPECT_EQ(shortPalette[0], (VlLibColor{1, 2, 3, 255}));
    EXPECT_EQ(shortPalette[1], VlLibColor{});
}

TEST(DosLibrary, Palettes) {
    const std::vector<VlLibColor> plain = MakeDefaultDosPalette(0);
    ASSERT_EQ(plain.size(), 16u);
    EXPECT_EQ(plain[4], (VlLibColor{255, 255, 255, 255}));
    EXPECT_EQ(plain[14], (VlLibColor{170, 85, 0, 255}));
    EXPECT_EQ(MakeDefaultDosPalette(1)[0], (VlLibColor{255, 0, 0, 255}));
    EXPECT_EQ(MakeDefaultDosPalette(2)[0], (VlLibColor{255, 255, 255, 255}));
    // A flag without a palette of its own falls back to the one for flag 0.
    EXPECT_EQ(MakeDefaultDosPalette(7), plain);

    const std::vector<VlLibColor> ega = MakeEgaPalette(std::vector<uint8_t>{0x1F, 0x06});
    EXPECT_EQ(ega[0], (VlLibColor{255, 255, 255, 255}));
    EXPECT_EQ(ega[1], (VlLibColor{170, 85, 0, 255}));
    // Two values were given, and the entries left over are filled with opaque black, not
    // transparent.
    for (std::size_t i = 2; i < 16; ++i)
        EXPECT_EQ(ega[i], (VlLibColor{0, 0, 0, 255}));

    // With flag 0 the paint has no effect.
    EXPECT_EQ(MakeDosPaintPalette(0, {0x100, 0x200, 0x300, 0x400, 0x500}, 7, 6), plain);
    // The values differ from one another, so the checks show which ramp entry was taken: entry 2
    // (0x123) goes to colour 7 and entry 6 (0x456) to colour 6. The other colours checked keep
    // those of the flag's default palette.
    const Palette12 ramp = {0x000, 0x111, 0x123, 0x333, 0x444, 0x555, 0x456, 0x777, 0x888};
    const std::vector<VlLibColor> painted = MakeDosPaintPalette(1, ramp, 7, 6);
    EXPECT_EQ(painted[7], Rgb12ToColor(0x123));
    EXPECT_EQ(painted[6], Rgb12ToColor(0x456));
    EXPECT_EQ(painted[0], (VlLibColor{255, 0, 0, 255}));
    EXPECT_EQ(painted[5], plain[5]);
}

TEST(DosLibrary, IdMaps) {
    struct Case {
        int (*map)(int);
        const char* name;
        int picture, id;
    };
    // An id is the library's index times 1000 plus the picture's number in it, so 1072 is picture
    // 72 of the second library, and -1 means no DOS picture. Many rows sit on either side of a
    // jump: 347 gives 1199 but 348 gives 1202, and 341 has none while 342 gives 1194.
    const Case cases[] = {
        {DosIdForGame1Picture, "g1", 0, 1072},
        {DosIdForGame1Picture, "g1", 296, 4},
        {DosIdForGame1Picture, "g1", 365, 1032},
        {DosIdForGame1Picture, "g1", 341, -1},
        {DosIdForGame1Picture, "g1", 342, 1194},
        {DosIdForGame1Picture, "g1", 347, 1199},
        {DosIdForGame1Picture, "g1", 348, 1202},
        {DosIdForGame1Picture, "g1", 350, 1204},
        {DosIdForGame1Picture, "g1", 362, 1216},
        {DosIdForGame1Picture, "g1", 363, -1},
        {DosIdForGame1Picture, "g1", 364, 1244},
        {DosIdForGame1Picture, "g1", -1, -1},
        {DosIdForGame2Picture, "g2", 32, 1007},
        {DosIdForGame2Picture, "g2", 152, 1187},
        {DosIdForGame2Picture, "g2", 153, 1189},
        {DosIdForGame2Picture, "g2", 156, 1192},
        {DosIdForGame2Picture, "g2", 158, 1194},
        {DosIdForGame2Picture, "g2", 159, 1161},
        {DosIdForGame2Picture, "g2", 178, 1180},
        {DosIdForGame2Picture, "g2", 179, 1152},
        {DosIdForGame2Picture, "g2", 180, 1182},
        {DosIdForGame2Picture, "g2", 181, -1},
        {DosIdForGame2Picture, "g2", 264, 1198},
        {DosIdForGame2Picture, "g2", 272, 1206},
        {DosIdForGame2Picture, "g2", 273, -1},
        {DosIdForGame2Picture, "g2", 297, 1207},
        {DosIdForGame1PictureInVl2Dos, "in g2", 0, 1057},
        {DosIdForGame1PictureInVl2Dos, "in g2", 296, 1209},
        {DosIdForGame1PictureInVl2Dos, "in g2", 320, 1144},
        {DosIdForGame1PictureInVl2Dos, "in g2", 280, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.picture));
        EXPECT_EQ(c.map(c.picture), c.id);
    }
}

TEST(DosLibrary, DamagedLibrariesAreRefusedWhole) {
    const Bytes good = BuildDosBitmapLibrary(SamplePictures(), false);
    // Every cut either reads fine (only ever at the full length) or gives one of the two texts.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // The loop stops short of the full length, so each cut must throw: the empty string for a
        // normal return matches neither text.
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        const std::string error = ErrorOf([&] { ReadDosBitmapLibrary(cut, false); });
        ASSERT_TRUE(error == "Read beyond vector bounds" || error == kDosPictureOutsideLibrary)
            << n << ": " << error;
    }
    // Overwrites bytes in a copy, so each case starts from the same intact library. The patch must
    // fit inside the file, as nothing here extends it.
    auto patched = [&](std::size_t at, std::vector<unsigned char> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    struct Broken {
        const char* name;
        Bytes file;
        bool game2Form;
        std::string error;
    };
    // Numbers are little-endian and the first record starts at byte 2, with width and height
    // first, its offset 24 bytes in and its packed size 28 bytes in. The wrapping offset is
    // 0xFFFFFFF0: plus the 92-byte header it would be 76 in 32 bits, a position inside the file,
    // so the sum has to be checked without wrapping.
    const Broken broken[] = {
        {"count beyond the records", patched(0, {0xFF, 0x7F}), false, "Read beyond vector bounds"},
        // An offset that wraps round in 32 bits with the header size added.
        {"offset wraps", patched(2 + 24, {0xF0, 0xFF, 0xFF, 0xFF}), false, kDosPictureOutsideLibrary},
        {"packed size past end", patched(2 + 28, {0xFF, 0xFF}), false, kDosPictureOutsideLibrary},
        {"picture too large", patched(2, {0xFF, 0xFF, 0xFF, 0xFF}), false, "DOS picture 0 too large"},
        {"picture wider than any screen, one row", patched(2, {0x01, 0x04, 0x01, 0x00}), false,
         "DOS picture 0 too large"},
        {"picture higher than any screen, 8 wide", patched(2, {0x08, 0x00, 0x01, 0x04}), false,
         "DOS picture 0 too large"},
        {"wrong form", good, true, kDosPictureOutsideLibrary},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(ErrorOf([&] { ReadDosBitmapLibrary(b.file, b.game2Form); }), b.error);
    }
    // The entry is changed after the index was read, so this shows that the data reader checks the
    // range itself and does not rely on the index reader's check.
    DOSBitmapEntry_t outside = ReadDosBitmapLibrary(good, false).entries[0];
    outside.offset = 0xFFFFFFFFu;
    EXPECT_EQ(ErrorOf([&] { ReadDosBitmapData(good, outside); }), kDosPictureOutsideLibrary);
}

TEST(DosLibrary, KeepsOnlyWhatItsIndexUses) {
    for (const bool game2Form : {false, true}) {
        SCOPED_TRACE(game2Form ? "28-byte records" : "30-byte records");
        const Bytes good = BuildDosBitmapLibrary(SamplePictures(), game2Form);
        Bytes padded = good;
        padded.resize(good.size() + 100000, 0);
        EXPECT_EQ(DosLibraryUsedBytes(padded, game2Form), good.size());
        TrimDosLibrary(padded, game2Form);
        EXPECT_EQ(padded, good);
    }
    // The first record pointing at a copy of its bytes past a gap: the library ends there,
    // whichever record it is.
    const Bytes good = BuildDosBitmapLibrary(SamplePictures(), false);
    // The first record is used because a reader that took the last record's end as the library's
    // end would cut this data off.
    const DOSBitmapEntry_t first = ReadDosBitmapLibrary(good, false).entries[0];
    Bytes moved = good;
    moved.resize(good.size() + 1000, 0);
    const Bytes packed = ReadDosBitmapData(good, first);
    moved.insert(moved.end(), packed.begin(), packed.end());
    // Offsets count from the end of the record table, so the header size is taken off the file
    // position. The copy starts at good.size() + 1000, which gives an offset of good.size() + 908.
    const uint32_t offset =
        static_cast<uint32_t>(moved.size() - packed.size()) - static_cast<uint32_t>(first.headerSize);
    // Writes the offset into the first record, lowest byte first.
    for (int i = 0; i < 4; ++i)
        moved[2 + 24 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(offset >> (8 * i));
    Bytes trimmed = moved;
    TrimDosLibrary(trimmed, false);
    EXPECT_EQ(trimmed, moved);
    // A library the reader refuses is left whole for it to refuse.
    Bytes refused = good;
    // The count becomes 0x7FFF, or 32767 records, whose table alone would need 983010 bytes. The
    // used length is then the whole file, so trimming cannot hide the damage from the reader.
    refused[0] = 0xFF;
    refused[1] = 0x7F;
    refused.resize(good.size() + 1000, 0);
    EXPECT_EQ(DosLibraryUsedBytes(refused, false), refused.size());
}

} // namespace
