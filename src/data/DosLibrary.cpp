/*
 * Loads DOS picture libraries, unpacks their pictures into bit planes and turns those into
 * colours. ReadDosBitmapLibrary stores the index size and record form in each entry, so the later
 * steps need just the file's bytes and the entry. DecodeDosEntry cuts out the packed bytes and
 * expands them; DosPlanarToColors then looks up each pixel in a palette made by one of the Make
 * functions. The id functions at the end translate a game's picture numbers into DOS ids, with -1
 * for no match.
 */
#include "data/DosLibrary.h"

#include "data/BitmapLibrary.h"
#include "data/ByteReader.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// What one marker byte expands to: `count` copies of `value`. The marker at position 3, for
// example, stands for three 0x00 bytes.
struct Run {
    uint8_t count;
    uint8_t value;
};
// The run each marker (by position) stands for.
constexpr std::array<Run, 16> kDosRuns = {{{1, 0x00},
                                           {1, 0xFF},
                                           {2, 0x00},
                                           {3, 0x00},
                                           {4, 0x00},
                                           {2, 0xFF},
                                           {3, 0xFF},
                                           {5, 0x00},
                                           {6, 0xFF},
                                           {6, 0x00},
                                           {4, 0xFF},
                                           {7, 0xFF},
                                           {7, 0x00},
                                           {5, 0xFF},
                                           {8, 0xFF},
                                           {8, 0x00}}};

// Indexed by pixel value. Entries 0 and 1 are both black, and entry 0 is the one
// MakeDefaultDosPalette changes by variant.
constexpr std::array<VlLibColor, 16> kDefaultDos = {{{0, 0, 0, 255},
                                                     {0, 0, 0, 255},
                                                     {85, 85, 85, 255},
                                                     {170, 170, 170, 255},
                                                     {255, 255, 255, 255},
                                                     {170, 170, 170, 255},
                                                     {85, 85, 255, 255},
                                                     {0, 0, 170, 255},
                                                     {0, 170, 170, 255},
                                                     {0, 170, 0, 255},
                                                     {170, 0, 0, 255},
                                                     {255, 85, 85, 255},
                                                     {170, 0, 170, 255},
                                                     {85, 255, 85, 255},
                                                     {170, 85, 0, 255},
                                                     {255, 255, 85, 255}}};

// The standard 16 EGA colours in their number order: bits 0, 1 and 2 are blue, green and red, and
// bit 3 brightens. Number 12 is bright red, 255, 85, 85; number 6 is brown instead of dark yellow.
constexpr std::array<VlLibColor, 16> kEga = {{{0, 0, 0, 255},
                                              {0, 0, 170, 255},
                                              {0, 170, 0, 255},
                                              {0, 170, 170, 255},
                                              {170, 0, 0, 255},
                                              {170, 0, 170, 255},
                                              {170, 85, 0, 255},
                                              {170, 170, 170, 255},
                                              {85, 85, 85, 255},
                                              {85, 85, 255, 255},
                                              {85, 255, 85, 255},
                                              {85, 255, 255, 255},
                                              {255, 85, 85, 255},
                                              {255, 85, 255, 255},
                                              {255, 255, 85, 255},
                                              {255, 255, 255, 255}}};

// Divides the width first, so a row counts whole bytes only. A picture 20 wide and 10 high has 2 *
// 10 = 20 bytes per plane.
uint64_t PlaneBytes(const DOSBitmapEntry_t& e) {
    return uint64_t{e.width} / 8 * e.height;
}

// Multiplies before dividing, so for widths that are not a multiple of 8 it exceeds the sum of
// PlaneBytes: 20 x 10 with four planes gives 100 here against 80. UnpackDosPictureData needs both
// numbers.
uint64_t FullSize(const DOSBitmapEntry_t& e) {
    return uint64_t{e.width} * e.height * static_cast<uint64_t>(DosPlanes(e.flag)) / 8;
}

int Lookup(const std::map<int, int>& map, int picture) {
    auto it = map.find(picture);
    return it == map.end() ? -1 : it->second;
}

} // namespace

// Both forms hold the same kind of record, but game 2's has a depth byte in place of the 16-bit
// size and no extra byte after the markers. The reads below take 28 bytes per record for game 2
// and 30 for the other form; recordSize has to agree, as the offsets count from the end of the
// index.
DosBitmapLibrary ReadDosBitmapLibrary(const std::vector<unsigned char>& bytes, bool game2Form) {
    ByteReader reader(bytes);
    DosBitmapLibrary library;
    library.count = reader.ReadU16LE();
    const uint64_t recordSize = game2Form ? kDosRecordGame2 : kDosRecordGame1;
    const uint64_t headerSize = recordSize * library.count + 2;
    // Tested before the reserve, so a damaged count cannot ask for memory for records the file
    // does not hold. The message matches the one ByteReader throws.
    if (headerSize > bytes.size())
        throw std::runtime_error("Read beyond vector bounds");
    library.entries.reserve(library.count);
    for (int i = 0; i < library.count; ++i) {
        DOSBitmapEntry_t e;
        e.width = reader.ReadU16LE();
        e.height = reader.ReadU16LE();
        if (game2Form) {
            const uint8_t depth = reader.ReadU8();
            // Game 2 stores no size, so it is worked out from the depth: 320 x 200 with depth 4
            // gives 32000. The field keeps 16 bits, and the bound below goes by FullSize instead.
            e.size = static_cast<uint16_t>(uint64_t{e.width} * e.height * depth / 8);
            e.flag = reader.ReadU8();
            const std::vector<unsigned char> markers = reader.ReadBytes(16);
            std::copy(markers.begin(), markers.end(), e.markers);
        } else {
            e.size = reader.ReadU16LE();
            e.flag = reader.ReadU8();
            const std::vector<unsigned char> markers = reader.ReadBytes(16);
            std::copy(markers.begin(), markers.end(), e.markers);
            e.extra = reader.ReadU8();
        }
        e.offset = reader.ReadU32LE();
        e.sizePacked = reader.ReadU16LE();
        // Kept per entry so that a picture can be located later without knowing the library's
        // count or form.
        e.headerSize = static_cast<int>(headerSize);
        e.formatFlag = game2Form;
        // Every picture is checked here, so a damaged library is refused as a whole when it is
        // loaded rather than one picture at a time later, and nothing is allocated for a record
        // that cannot be real.
        if (headerSize + e.offset > bytes.size() || bytes.size() - (headerSize + e.offset) < e.sizePacked)
            throw std::runtime_error(kDosPictureOutsideLibrary);
        // A side past any screen's would still fit the byte bound with one row, and become a
        // surface of tens of megabytes.
        if (FullSize(e) > kMaxPictureBytes || e.width > kMaxPictureSide || e.height > kMaxPictureSide)
            throw std::runtime_error("DOS picture " + std::to_string(i) + " too large");
        library.entries.push_back(e);
    }
    return library;
}

// Finds the end of the last byte that the index or a picture uses. A library that cannot be read
// counts as used in full, which makes TrimDosLibrary leave it alone.
uint64_t DosLibraryUsedBytes(const std::vector<unsigned char>& bytes, bool game2Form) {
    DosBitmapLibrary library;
    try {
        library = ReadDosBitmapLibrary(bytes, game2Form);
    } catch (const std::exception&) {
        return bytes.size();
    }
    uint64_t used = 2 + uint64_t{game2Form ? kDosRecordGame2 : kDosRecordGame1} * library.count;
    // Takes the largest end because records need not follow the order of their data. With a
    // 58-byte index, pictures at offsets 100 and 0 with 40 and 100 packed bytes end at 198 and
    // 158, so 198 bytes are used.
    for (const DOSBitmapEntry_t& e : library.entries)
        used = std::max(used, static_cast<uint64_t>(e.headerSize) + e.offset + e.sizePacked);
    return used;
}

// Drops the bytes after the last used one and asks for the spare memory back, as resize alone
// keeps the capacity. The storage may move, so spans from DosPackedBytes must be taken after this
// call.
void TrimDosLibrary(std::vector<unsigned char>& bytes, bool game2Form) {
    const uint64_t used = DosLibraryUsedBytes(bytes, game2Form);
    if (used >= bytes.size())
        return;
    bytes.resize(static_cast<std::size_t>(used));
    bytes.shrink_to_fit();
}

// Gives a view into `bytes`, not a copy: it holds only while that vector lives and is not resized.
// A picture outside the file gives an empty span, where ReadDosBitmapData throws.
std::span<const unsigned char> DosPackedBytes(const std::vector<unsigned char>& bytes,
                                              const DOSBitmapEntry_t& entry) {
    const uint64_t start = static_cast<uint64_t>(entry.headerSize) + entry.offset;
    // headerSize is signed, and a negative one would turn into a huge number in the cast above, so
    // it is tested on its own.
    if (entry.headerSize < 0 || bytes.size() < start || bytes.size() - start < entry.sizePacked)
        return {};
    return std::span<const unsigned char>(bytes).subspan(static_cast<std::size_t>(start), entry.sizePacked);
}

// The copying counterpart of DosPackedBytes, with the same bounds; its result does not depend on
// the library staying in memory.
std::vector<unsigned char> ReadDosBitmapData(const std::vector<unsigned char>& bytes,
                                             const DOSBitmapEntry_t& entry) {
    const uint64_t start = static_cast<uint64_t>(entry.headerSize) + entry.offset;
    if (entry.headerSize < 0 || bytes.size() < start || bytes.size() - start < entry.sizePacked)
        throw std::runtime_error(kDosPictureOutsideLibrary);
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(start);
    return std::vector<unsigned char>(first, first + entry.sizePacked);
}

// Returns null for a picture that may be unpacked, otherwise a phrase about why not. The caller
// need not free it, and it stays valid after the call. Emptiness is tested first, so packed[0]
// exists when it is read.
const char* DosPictureRefusal(const DOSBitmapEntry_t& entry, std::span<const unsigned char> packed) {
    if (packed.empty() || packed[0] != kDosPackedStart)
        return "do not start as packed pictures";
    if (FullSize(entry) > kMaxPictureBytes) {
        // Static, because the returned pointer must outlive the call; a local string would leave
        // it dangling.
        static const std::string pastCap = "would unpack past " + std::to_string(kMaxPictureBytes) + " bytes";
        return pastCap.c_str();
    }
    return nullptr;
}

// Expands markers, escapes, runs and plain bytes into planes laid one after another. A refused
// picture gives an empty vector; otherwise the result has at least FullSize bytes, and can have
// more because the last run is not cut at the limit.
std::vector<unsigned char> UnpackDosPictureData(const DOSBitmapEntry_t& entry,
                                                const std::vector<unsigned char>& packed) {
    if (DosPictureRefused(entry, packed))
        return {};
    const uint64_t limit = PlaneBytes(entry) * static_cast<uint64_t>(DosPlanes(entry.flag));
    const uint64_t fullSize = FullSize(entry);
    std::vector<unsigned char> out;
    out.reserve(static_cast<std::size_t>(fullSize));
    // Skips the start byte, which the refusal test has already looked at.
    std::size_t pos = 1;
    while (out.size() < limit && pos < packed.size()) {
        const unsigned char b = packed[pos];
        int marker = -1;
        // The list ends at its first 0, so a 0x00 byte is never taken for a marker. With markers
        // 0x11, 0x22, 0x33, the byte 0x33 is position 2 and expands to two 0x00 bytes. Markers are
        // tried before the other meanings of a byte.
        for (int k = 0; k < 16 && entry.markers[k] != 0; ++k)
            if (entry.markers[k] == b) {
                marker = k;
                break;
            }
        if (marker >= 0) {
            out.insert(out.end(), kDosRuns[static_cast<std::size_t>(marker)].count,
                       kDosRuns[static_cast<std::size_t>(marker)].value);
            pos += 1;
        } else if (entry.formatFlag && (b == 0x00 || b == 0xFF) && pos + 1 < packed.size() &&
                   packed[pos + 1] == 0x00) {
            // Game 2 escapes a literal marker value as 0x00 0x00 (marker 0) or 0xFF 0x00 (marker 1).
            out.push_back(entry.markers[b == 0x00 ? 0 : 1]);
            pos += 2;
        } else if (b != 0x00 && b != 0xFF) {
            out.push_back(b);
            pos += 1;
        } else {
            // A run byte at the very end has no count, so unpacking stops and the padding below
            // fills the rest.
            if (pos + 1 >= packed.size())
                break;
            // The count is stored less one: 0xFF 0x04 gives five 0xFF bytes, and the longest run
            // is 256. In game 2's form a count byte of 0x00 was already taken by the escape above,
            // so runs there start at two.
            out.insert(out.end(), std::size_t{packed[pos + 1]} + 1, b);
            pos += 2;
        }
    }
    // Data that ends early is padded with zeros, as is the gap between the limit and the full size
    // when the width is not a multiple of 8.
    if (out.size() < fullSize)
        out.resize(static_cast<std::size_t>(fullSize), 0);
    return out;
}

// Fails in two ways: it throws when the packed bytes are not inside the file, and returns an empty
// vector when the picture is refused.
std::vector<unsigned char> DecodeDosEntry(const std::vector<unsigned char>& bytes,
                                          const DOSBitmapEntry_t& entry) {
    return UnpackDosPictureData(entry, ReadDosBitmapData(bytes, entry));
}

// Variant 1 makes entry 0 red and variant 2 makes it white; other values leave it black.
std::vector<VlLibColor> MakeDefaultDosPalette(int variant) {
    std::vector<VlLibColor> palette(kDefaultDos.begin(), kDefaultDos.end());
    if (variant == 1)
        palette[0] = {255, 0, 0, 255};
    else if (variant == 2)
        palette[0] = {255, 255, 255, 255};
    return palette;
}

// Maps pixel values 0 to 15 through `indices` to EGA colours. Only the low four bits count, so
// 0x1C picks colour 12, and positions past the end of a short list become black.
std::vector<VlLibColor> MakeEgaPalette(std::span<const uint8_t> indices) {
    std::vector<VlLibColor> palette(16);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = kEga[i < indices.size() ? indices[i] & 0x0F : 0];
    return palette;
}

// Puts shade 2 of the ramp in slotA and shade 6 in slotB on top of the default palette. A ramp of
// fewer than 7 shades changes nothing, and a slot outside the palette, such as -1, is skipped. If
// both slots are the same, shade 6 wins, being written last.
std::vector<VlLibColor> MakeDosPaintPalette(int variant, const Palette12& ramp, int slotA, int slotB) {
    std::vector<VlLibColor> palette = MakeDefaultDosPalette(variant);
    if (ramp.size() > 6) {
        for (auto [slot, shade] : {std::pair{slotA, 2}, std::pair{slotB, 6}})
            if (slot >= 0 && slot < static_cast<int>(palette.size()))
                palette[static_cast<std::size_t>(slot)] = Rgb12ToColor(ramp[static_cast<std::size_t>(shade)]);
    }
    return palette;
}

// Gathers one bit from each plane, plane k giving bit k of the index. For x = 10, y = 1 in a 16 x
// 2 picture a plane has 4 bytes, the pixel is in byte (16 + 10) / 8 = 3 and its bit is 7 - 2 = 5;
// plane 1 has it in byte 7. Bits beyond the end of the data count as 0.
uint8_t DosPixelIndex(const std::vector<unsigned char>& planar, int width, int height, int planes, int x,
                      int y) {
    const uint64_t planeSize = uint64_t(height) * (uint64_t(width) / 8);
    const uint64_t inPlane = (uint64_t(width) * uint64_t(y) + uint64_t(x)) / 8;
    const unsigned bit = 7u - static_cast<unsigned>(x % 8);
    uint8_t index = 0;
    for (int k = 0; k < planes; ++k) {
        const uint64_t at = uint64_t(k) * planeSize + inPlane;
        if (at < planar.size() && ((planar[at] >> bit) & 1u))
            index |= static_cast<uint8_t>(1u << k);
    }
    return index;
}

// Returns the pixels row by row from the top, or nothing for a width or height below 1. A pixel
// whose index is past the palette keeps the default-constructed colour.
std::vector<VlLibColor> DosPlanarToColors(const std::vector<unsigned char>& planar, int width, int height,
                                          uint8_t flag, const std::vector<VlLibColor>& palette) {
    if (width <= 0 || height <= 0)
        return {};
    const int planes = DosPlanes(flag);
    std::vector<VlLibColor> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t index = DosPixelIndex(planar, width, height, planes, x, y);
            if (index < palette.size())
                pixels[static_cast<std::size_t>(y) * width + x] = palette[index];
        }
    return pixels;
}

// Looks in the table first, then tries the runs of numbers that differ from their ids by a fixed
// amount. The map is built once, on the first call.
int DosIdForGame1Picture(int picture) {
    static const std::map<int, int> map = {
        {0, 1072},   {1, 1073},   {2, 1074},   {5, 1021},   {6, 1022},   {7, 1023},   {8, 1025},
        {9, 1024},   {10, 1026},  {12, 1005},  {13, 1267},  {42, 1009},  {82, 1243},  {97, 1013},
        {124, 1110}, {125, 1263}, {177, 1027}, {279, 1220}, {280, 1200}, {281, 1070}, {282, 1102},
        {283, 1100}, {284, 1099}, {285, 1101}, {288, 1069}, {289, 1076}, {290, 1077}, {291, 1078},
        {292, 1094}, {293, 1095}, {294, 1089}, {296, 4},    {297, 5},    {298, 6},    {299, 8},
        {300, 1015}, {302, 1018}, {303, 1019}, {304, 1020}, {305, 1093}, {308, 1138}, {317, 1071},
        {318, 1016}, {319, 1221}, {320, 1219}, {325, 1084}, {326, 1085}, {327, 1086}, {328, 1104},
        {329, 1083}, {330, 1082}, {331, 1081}, {332, 1080}, {333, 1079}, {335, 1141}, {336, 1142},
        {340, 1090}, {365, 1032}};
    const int id = Lookup(map, picture);
    if (id >= 0)
        return id;
    // 342 to 347 become 1194 to 1199.
    if (picture >= 342 && picture <= 347)
        return picture + 852;
    // 348 to 362 become 1202 to 1216. The amount differs from the run before, stepping over 1200,
    // which the table gives to picture 280.
    if (picture >= 348 && picture <= 362)
        return picture + 854;
    if (picture == 364)
        return 1244;
    return -1;
}

// Works like DosIdForGame1Picture, with two of the runs filled into the map itself. Pictures 45
// and 46 share id 2003, so an id does not always lead back to one picture.
int DosIdForGame2Picture(int picture) {
    static const std::map<int, int> map = [] {
        std::map<int, int> m = {{32, 1007},  {33, 1008},  {34, 1009},  {35, 1011},  {36, 1010},  {37, 1012},
                                {39, 2002},  {40, 2055},  {45, 2003},  {46, 2003},  {47, 2013},  {67, 2005},
                                {70, 2011},  {74, 2029},  {75, 2030},  {76, 2031},  {77, 2019},  {78, 2012},
                                {83, 2072},  {84, 2073},  {85, 2074},  {86, 2059},  {87, 2021},  {88, 2023},
                                {89, 2024},  {90, 2025},  {91, 2077},  {92, 2076},  {93, 2075},  {94, 2060},
                                {99, 2063},  {100, 2009}, {101, 2051}, {102, 1013}, {120, 1073}, {122, 1110},
                                {123, 1111}, {132, 1002}, {142, 1072}, {144, 1018}, {152, 1187}, {285, 2056},
                                {288, 2037}, {289, 2067}, {290, 2068}, {291, 2069}, {292, 2000}, {297, 1207}};
        // Gives 1189 to 1194 for 153 to 158; the next loop gives 1198 to 1206 for 264 to 272.
        for (int p = 153; p <= 158; ++p)
            m[p] = p + 1036;
        for (int p = 264; p <= 272; ++p)
            m[p] = p + 934;
        return m;
    }();
    const int id = Lookup(map, picture);
    if (id >= 0)
        return id;
    // 159 to 178 become 1161 to 1180; the two pictures after them do not continue the run.
    if (picture >= 159 && picture <= 178)
        return picture + 1002;
    if (picture == 179)
        return 1152;
    if (picture == 180)
        return 1182;
    return -1;
}

// Takes the same picture numbers as DosIdForGame1Picture but gives other ids: picture 0 is 1057
// here and 1072 there. It also knows fewer of them, so picture 5, which has an id there, gives -1
// here.
int DosIdForGame1PictureInVl2Dos(int picture) {
    switch (picture) {
    case 0:
        return 1057;
    case 1:
        return 1058;
    case 2:
        return 1059;
    case 279:
        return 1145;
    case 281:
        return 1055;
    case 282:
        return 1080;
    case 283:
        return 1078;
    case 284:
        return 1077;
    case 285:
        return 1079;
    case 296:
        return 1209;
    case 300:
        return 1001;
    case 302:
        return 1004;
    case 303:
        return 1005;
    case 304:
        return 1006;
    case 319:
        return 1146;
    case 320:
        return 1144;
    default:
        return -1;
    }
}
