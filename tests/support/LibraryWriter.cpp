/*
 * Builds picture libraries in memory, in a big-endian Amiga layout and a little-endian DOS layout,
 * and makes altered copies whose records claim other sizes. Colour indices first become bit
 * planes, the planes are packed, and the packed blocks follow a table of records that hold their
 * offsets. Both builders collect records and blocks in step, because an offset is the sum of the
 * packed sizes before it. The Claim functions find the records by their fixed length after the
 * two-byte count.
 */
#include "LibraryWriter.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "data/Rle.h"

namespace testsupport {

std::vector<unsigned char> IndicesToPlanar(const std::vector<uint8_t>& indices, int width, int height,
                                           int depth) {
    // A width that is a multiple of 8 means rows need no padding bits, so the running pixel number
    // alone gives the byte and bit within a plane.
    if (width % 8 != 0 || indices.size() != static_cast<std::size_t>(width) * height)
        throw std::invalid_argument(
            "IndicesToPlanar: width must be a multiple of 8 and indices width x height");
    const std::size_t planeBytes = static_cast<std::size_t>(height) * (width / 8);
    std::vector<unsigned char> planar(planeBytes * depth, 0);
    // Pixel p sits in byte p / 8 of each plane, the leftmost pixel in the top bit. With width 8,
    // height 1 and depth 3, index 5 at pixel 0 sets 0x80 in bytes 0 and 2 and leaves byte 1 alone.
    // Index bits at or above the depth are dropped.
    for (std::size_t p = 0; p < indices.size(); ++p)
        for (int j = 0; j < depth; ++j)
            if (indices[p] & (1u << j))
                planar[j * planeBytes + p / 8] |= static_cast<unsigned char>(0x80u >> (p % 8));
    return planar;
}

LibraryPicture PictureFromIndices(int width, int height, int depth, const std::vector<uint8_t>& indices) {
    LibraryPicture pic;
    pic.width = static_cast<uint16_t>(width);
    pic.height = static_cast<uint16_t>(height);
    pic.depth = static_cast<uint8_t>(depth);
    pic.planar = IndicesToPlanar(indices, width, height, depth);
    return pic;
}

namespace {

// The packed bytes without the runs of 0x00 that end them. The packer writes a byte other than
// 0x00 and 0xFF alone and a run as the byte and its length - 1, so the tokens are read from the
// start to tell a run's length byte from a byte of its own.
void DropTrailingZeroRuns(std::vector<unsigned char>& packed) {
    // The end of the last token that is not a zero run. For 05 00 03 FF 00 00 07 the tokens are
    // 05, 00 03, FF 00 and 00 07, so 5 bytes are kept; the 00 after FF is a length and must stay.
    std::size_t kept = 0;
    for (std::size_t pos = 0; pos < packed.size();) {
        const unsigned char b = packed[pos];
        pos += b == 0x00 || b == 0xFF ? 2 : 1;
        if (b != 0x00)
            kept = pos;
    }
    // A run byte at the very end without its length byte would carry the position one past the
    // data, so the size is capped and the vector never grows here.
    packed.resize(std::min(kept, packed.size()));
}

} // namespace

std::vector<unsigned char> BuildBitmapLibrary(const std::vector<LibraryPicture>& pictures,
                                              bool leaveOutTrailingZeros) {
    std::vector<BitmapEntry_t> entries;
    std::vector<std::vector<unsigned char>> blocks;
    uint32_t offset = 0;
    for (const LibraryPicture& pic : pictures) {
        BitmapEntry_t e;
        e.width = pic.width;
        e.height = pic.height;
        e.depth = pic.depth;
        e.unknown1 = pic.unknown1;
        // PackRle is given the entry too, so its size fields are filled in first. The packed size
        // and the offset can follow only when the packed length is known.
        std::vector<unsigned char> packed = PackRle(e, pic.planar);
        if (leaveOutTrailingZeros)
            DropTrailingZeroRuns(packed);
        // The record keeps the packed size in 16 bits. A larger one would wrap in the cast and put
        // every later offset wrong as well.
        if (packed.size() > 0xFFFF)
            throw std::invalid_argument("BuildBitmapLibrary: picture packs to more than 65535 bytes");
        e.offset = offset;
        e.sizePacked = static_cast<uint16_t>(packed.size());
        offset += e.sizePacked;
        entries.push_back(e);
        blocks.push_back(std::move(packed));
    }
    // The blocks go out in the same order as the records, with nothing between them; the offsets
    // count from the first block, not from the start of the library.
    std::vector<unsigned char> out;
    WriteU16BE(out, static_cast<uint16_t>(entries.size()));
    for (const BitmapEntry_t& e : entries)
        WriteBitmapEntry(out, e);
    for (const auto& block : blocks)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::vector<LibraryPicture> TypicalLibraryPictures(int count, uint32_t seed) {
    struct Size {
        int width, height;
    };
    // Per 15 pictures: one full-screen background, four car bodies, five parts, five icons.
    constexpr Size kCycle[15] = {{320, 200}, {128, 48}, {128, 48}, {120, 40}, {136, 56},
                                 {64, 32},   {64, 40},  {48, 32},  {80, 40},  {56, 24},
                                 {32, 16},   {32, 24},  {16, 16},  {24, 16},  {40, 24}};
    constexpr int kDepth = 5;
    std::vector<LibraryPicture> pictures;
    pictures.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The sizes repeat, so picture 15 is a 320 x 200 background again.
        const Size s = kCycle[i % 15];
        const bool background = s.width == 320;
        std::vector<uint8_t> indices(static_cast<std::size_t>(s.width) * s.height);
        const double cx = s.width / 2.0, cy = s.height / 2.0;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                // Distances are scaled so that the picture's edges lie at -1 and 1. The limit 0.8
                // then gives an ellipse just short of the edges, whatever the picture's
                // proportions, with the corners left at index 0.
                const double dx = (x - cx) / cx, dy = (y - cy) / cy;
                const bool inside = background || dx * dx + dy * dy < 0.8;
                uint8_t index = 0;
                // The remainder plus 1 gives 1 to 31, which fits five planes and never meets the
                // ground's 0. For x 12, y 7, picture 0 and seed 1 the sum is 2 + 2 + 0 + 1 = 5, so
                // the index is 6.
                if (inside) {
                    // Bands of one colour a few pixels wide, like shaded bodywork.
                    index = static_cast<uint8_t>((x / 5 + y / 3 + i + seed) % 31 + 1);
                }
                indices[static_cast<std::size_t>(y) * s.width + x] = index;
            }
        }
        pictures.push_back(PictureFromIndices(s.width, s.height, kDepth, indices));
    }
    return pictures;
}

} // namespace testsupport

namespace testsupport {
namespace {

// In the game 2 form these two bytes stand for a lone 0x00 and a lone 0xFF. The packer also puts
// them in the record's marker list, which is how a reader learns them.
constexpr uint8_t kSingleZeroMarker = 0xAB;
constexpr uint8_t kSingleFfMarker = 0xCD;

void PutLE16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

} // namespace

DosLibraryPicture DosPictureFromIndices(int width, int height, uint8_t flag,
                                        const std::vector<uint8_t>& indices) {
    DosLibraryPicture pic;
    pic.width = static_cast<uint16_t>(width);
    pic.height = static_cast<uint16_t>(height);
    pic.flag = flag;
    // Flag 2 gives a single plane, and any other flag gives four.
    pic.planar = IndicesToPlanar(indices, width, height, flag == 2 ? 1 : 4);
    return pic;
}

// In the game 2 form the bytes 00 00 00 FF AB 12 pack to BC 00 02 CD 00 00 12: a run of three, the
// marker for a lone FF, the escaped AB, and a literal.
std::vector<unsigned char> PackDosPicture(const std::vector<unsigned char>& planar, bool game2Form,
                                          uint8_t (&markers)[16]) {
    // The caller's array comes in uninitialised, so all 16 entries are cleared; in the game 1 form
    // they stay 0.
    std::fill(std::begin(markers), std::end(markers), 0);
    if (game2Form) {
        markers[0] = kSingleZeroMarker;
        markers[1] = kSingleFfMarker;
    }
    std::vector<unsigned char> out = {0xBC};
    std::size_t i = 0;
    while (i < planar.size()) {
        const unsigned char b = planar[i];
        if (b == 0x00 || b == 0xFF) {
            std::size_t run = 1;
            // The length is stored less 1 in one byte, so a run stops at 256 and the rest starts
            // another. 300 zeros become 00 FF 00 2B.
            while (i + run < planar.size() && planar[i + run] == b && run < 256)
                ++run;
            if (game2Form && run == 1) {
                out.push_back(b == 0x00 ? kSingleZeroMarker : kSingleFfMarker);
            } else {
                out.push_back(b);
                out.push_back(static_cast<unsigned char>(run - 1));
            }
            i += run;
        } else if (game2Form && (b == kSingleZeroMarker || b == kSingleFfMarker)) {
            // A run of length 1 is never written as such in this form, which leaves 00 00 and FF
            // 00 free to mean the marker bytes themselves as picture data.
            out.push_back(b == kSingleZeroMarker ? 0x00 : 0xFF);
            out.push_back(0x00);
            ++i;
        } else {
            out.push_back(b);
            ++i;
        }
    }
    return out;
}

std::vector<unsigned char> BuildDosBitmapLibrary(const std::vector<DosLibraryPicture>& pictures,
                                                 bool game2Form) {
    std::vector<unsigned char> records;
    std::vector<unsigned char> data;
    for (const DosLibraryPicture& pic : pictures) {
        uint8_t markers[16];
        const std::vector<unsigned char> packed = PackDosPicture(pic.planar, game2Form, markers);
        if (packed.size() > 0xFFFF)
            throw std::invalid_argument("BuildDosBitmapLibrary: picture packs to more than 65535 bytes");
        PutLE16(records, pic.width);
        PutLE16(records, pic.height);
        // The two forms order their fields differently and add up to 28 and 30 bytes, the lengths
        // ClaimDosPictureSizes steps by.
        if (game2Form) {
            records.push_back(pic.flag == 2 ? 1 : 4);
            records.push_back(pic.flag);
            records.insert(records.end(), std::begin(markers), std::end(markers));
        } else {
            PutLE16(records, static_cast<unsigned>(pic.planar.size() & 0xFFFF));
            records.push_back(pic.flag);
            records.insert(records.end(), std::begin(markers), std::end(markers));
            records.push_back(pic.extra);
        }
        // Taken before this picture's bytes are appended, so it is where they will start, counted
        // from the first packed block. It is stored as two words, the low one first.
        const uint32_t offset = static_cast<uint32_t>(data.size());
        PutLE16(records, offset & 0xFFFF);
        PutLE16(records, offset >> 16);
        PutLE16(records, static_cast<unsigned>(packed.size()));
        data.insert(data.end(), packed.begin(), packed.end());
    }
    std::vector<unsigned char> out;
    PutLE16(out, static_cast<unsigned>(pictures.size()));
    out.insert(out.end(), records.begin(), records.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<unsigned char> ClaimDosPictureSizes(const std::vector<unsigned char>& library, bool game2Form,
                                                uint16_t width, uint16_t height) {
    std::vector<unsigned char> out = library;
    const std::size_t count = library.size() < 2 ? 0 : std::size_t{library[0]} | std::size_t{library[1]} << 8;
    const std::size_t record = game2Form ? 28 : 30;
    // The second condition stops at the last record that is wholly present, so a count larger than
    // the data holds writes nothing past the end.
    for (std::size_t i = 0; i < count && 2 + record * (i + 1) <= out.size(); ++i) {
        const std::size_t at = 2 + record * i;
        // Width and height are the first four bytes of a record in both forms, so only the record
        // length differs.
        out[at] = static_cast<unsigned char>(width);
        out[at + 1] = static_cast<unsigned char>(width >> 8);
        out[at + 2] = static_cast<unsigned char>(height);
        out[at + 3] = static_cast<unsigned char>(height >> 8);
    }
    return out;
}

} // namespace testsupport

namespace testsupport {

std::vector<unsigned char> ClaimPictureSizes(const std::vector<unsigned char>& libP,
                                             const std::map<int, std::array<int, 3>>& claims) {
    BitmapLibrary library = ReadBitmapLibrary(libP);
    std::vector<unsigned char> out;
    WriteU16BE(out, library.count);
    std::map<int, std::vector<unsigned char>> filled;
    for (std::size_t i = 0; i < library.entries.size(); ++i) {
        // The copy keeps its old offset and packed size, so the record still points at its own
        // packed bytes. Claims for pictures past the count are never looked up.
        BitmapEntry_t e = library.entries[i];
        if (auto it = claims.find(static_cast<int>(i)); it != claims.end()) {
            e.width = static_cast<uint16_t>(it->second[0]);
            e.height = static_cast<uint16_t>(it->second[1]);
            e.depth = static_cast<uint8_t>(it->second[2]);
            // Only a size that passes this check gets zeroed planes of the new length; the others
            // are left to point at the old bytes.
            if (PictureSizeIsReal(e))
                filled[it->first].assign(static_cast<std::size_t>(PlanarSize(e)), 0);
        }
        WriteBitmapEntry(out, e);
    }
    // Everything after the 28-byte records is copied unchanged, which keeps the offsets right.
    // Repacking is needed only when some claim was real.
    out.insert(out.end(), libP.begin() + 2 + 28 * library.count, libP.end());
    return filled.empty() ? out : RebuildBitmapLibrary(out, filled);
}

std::vector<unsigned char> ClaimPackedSizes(const std::vector<unsigned char>& libP,
                                            const std::map<int, uint16_t>& sizes) {
    std::vector<unsigned char> out = libP;
    for (const auto& [picture, size] : sizes) {
        // The packed size is the word at byte 26 of a record, high byte first.
        const std::size_t at = 2 + std::size_t{kBitmapEntrySize} * static_cast<std::size_t>(picture) + 26;
        // The checked access throws std::out_of_range for a picture number whose record would lie
        // past the end of the library.
        out.at(at) = static_cast<unsigned char>(size >> 8);
        out.at(at + 1) = static_cast<unsigned char>(size);
    }
    return out;
}

} // namespace testsupport
