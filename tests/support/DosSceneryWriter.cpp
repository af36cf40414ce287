/*
 * Builds race scenery test data for both games as byte images, all of it from the same stair of
 * spans that ShapeSpans makes. Game 1's shapes are written into a caller's executable image as a
 * chain of table, header, record list and lines. Game 2's become blocks in a separate file, whose
 * offsets and sizes go into a directory in the executable. One builder serves both the file and
 * the directory, so the two agree whichever is asked for first. The opponent table and the picture
 * size lookup stand apart but share picture ids.
 */
#include "support/DosSceneryWriter.h"

#include "support/PictureSizeTable.h"

#include <stdexcept>

namespace testsupport {

namespace {

constexpr int kGame1Shapes = 20;
constexpr int kGame2Shapes = 23;
constexpr unsigned kGame1Segment = 16022;
// Inside segment 16022, after the pointer table: the headers, the record lists, the lines.
constexpr unsigned kHeadersAt = 24740;
// Twenty shapes of eight sizes take 960 bytes of 6-byte records, so the lists end at 25860, below
// the lines at 26000. Raising either count uses up that gap.
constexpr unsigned kListsAt = 24900;
constexpr unsigned kLinesAt = 26000;

// Stores the low 16 bits of v, low byte first, and drops the rest: 0x12345 becomes 45 23. A block
// that ends before at + 2 throws before either byte is written.
void Put16(std::vector<unsigned char>& b, std::size_t at, unsigned v) {
    if (at + 2 > b.size())
        throw std::runtime_error("generated DOS scenery: a block does not fit");
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

struct Span {
    int dx, dy, len;
};

// Rows go upward from the anchor with falling dy, and only the last is shifted. Size 1 gives (0,
// 0, 2), (0, -1, 2), (1, -2, 2).
std::vector<Span> ShapeSpans(int size) {
    std::vector<Span> spans;
    for (int i = 0; i <= size + 1; ++i)
        spans.push_back({i == size + 1 ? 1 : 0, -i, size + 1});
    return spans;
}

// One game-2 shape block: headers of (colour, run) pairs, then the 3-byte lines.
std::vector<unsigned char> Game2Block(const std::vector<std::vector<Span>>& lists, int colour) {
    std::vector<unsigned char> block(6 + 16 * lists.size(), 0);
    Put16(block, 0, static_cast<unsigned>(lists.size()));
    for (std::size_t h = 0; h < lists.size(); ++h) {
        // Only the first (colour, run) pair is filled and the rest of the 16-byte header stays
        // zero. The run is a single byte, so a list must stay below 256 spans.
        block[6 + 16 * h] = static_cast<unsigned char>(colour);
        block[6 + 16 * h + 1] = static_cast<unsigned char>(lists[h].size());
        for (const Span& s : lists[h]) {
            // Lines follow in header order with no offsets stored, so a list's start is found by
            // adding up the runs before it. Negative values are kept as two's complement: dy -1
            // becomes 0xFF.
            block.push_back(static_cast<unsigned char>(static_cast<signed char>(s.dx)));
            block.push_back(static_cast<unsigned char>(static_cast<signed char>(s.dy)));
            block.push_back(static_cast<unsigned char>(static_cast<signed char>(s.len)));
        }
    }
    return block;
}

std::vector<unsigned char> SetBlock(int frames, int colour) {
    constexpr int kParts = 7;
    // Eight bytes of head and four per frame, which stay zero past the two counts, come before the
    // part headers: 48 bytes for ten frames.
    const std::size_t headers = 8 + 4 * static_cast<std::size_t>(frames);
    std::vector<unsigned char> block(headers + 16 * static_cast<std::size_t>(frames) * kParts, 0);
    Put16(block, 0, static_cast<unsigned>(frames));
    Put16(block, 2, kParts);
    for (int f = 0; f < frames; ++f)
        for (int p = 0; p < kParts; ++p) {
            const std::size_t h = headers + 16 * static_cast<std::size_t>(f * kParts + p);
            // Sizes run from 2 to 6 and vary with frame and part, so neighbouring parts differ.
            // Frame 3, part 4 gives 2 + 7 % 5 = 4, hence six spans.
            const std::vector<Span> spans = ShapeSpans(2 + (f + p) % 5);
            block[h] = static_cast<unsigned char>(colour);
            block[h + 1] = static_cast<unsigned char>(spans.size());
            for (const Span& s : spans) {
                block.push_back(static_cast<unsigned char>(static_cast<signed char>(s.dx - 3)));
                block.push_back(static_cast<unsigned char>(static_cast<signed char>(s.dy)));
                block.push_back(static_cast<unsigned char>(static_cast<signed char>(s.len)));
            }
        }
    return block;
}

} // namespace

int GeneratedShapeColour(int shape) {
    // Gives 2 to 15 for shapes from 0 up, never 0 or 1; shape 13 gets 15 and shape 14 starts again
    // at 2.
    return 2 + shape % 14;
}

std::size_t Game1DosShapesEnd() {
    std::size_t lines = 0;
    for (int z = 0; z < kGeneratedShapeSizes; ++z)
        lines += ShapeSpans(z).size();
    // Each shape has 2 + 3 + ... + 9 = 44 spans of four bytes, so the end is 256352 + 26000 + 20 *
    // 176 = 285872. It must follow the line layout in PutGame1DosShapes.
    return std::size_t{kGame1Segment} * 16 + kLinesAt + kGame1Shapes * lines * 4;
}

void PutGame1DosShapes(std::vector<unsigned char>& image) {
    const std::size_t base = std::size_t{kGame1Segment} * 16;
    // Both cursors are offsets inside the segment and run on across shapes, so each record points
    // to lines not yet written when it is stored.
    unsigned list = kListsAt;
    unsigned lines = kLinesAt;
    for (int k = 0; k < kGame1Shapes; ++k) {
        const unsigned header = kHeadersAt + 4 * static_cast<unsigned>(k);
        Put16(image, kGame1ShapeTableAt + 2 * static_cast<std::size_t>(k), header);
        Put16(image, base + header, kGeneratedShapeSizes);
        Put16(image, base + header + 2, list);
        for (int z = 0; z < kGeneratedShapeSizes; ++z) {
            const std::vector<Span> spans = ShapeSpans(z);
            Put16(image, base + list, static_cast<unsigned>(spans.size()));
            // Offset then segment form a far pointer to the span lines; the header's list pointer
            // above is an offset only.
            Put16(image, base + list + 2, lines);
            Put16(image, base + list + 4, kGame1Segment);
            list += 6;
            for (const Span& s : spans) {
                const std::size_t at = base + lines;
                if (at + 4 > image.size())
                    throw std::runtime_error("generated DOS scenery: the shapes do not fit");
                image[at] = static_cast<unsigned char>(static_cast<signed char>(s.dx));
                image[at + 1] = static_cast<unsigned char>(static_cast<signed char>(s.dy));
                image[at + 2] = static_cast<unsigned char>(static_cast<signed char>(s.len));
                image[at + 3] = static_cast<unsigned char>(GeneratedShapeColour(k));
                lines += 4;
            }
        }
    }
    // Checked once after the loop, so the image has already been changed when this throws.
    if (list > kLinesAt)
        throw std::runtime_error("generated DOS scenery: the shape lists overlap their lines");
}

namespace {

std::vector<unsigned char> BuildVl2Shapes(std::vector<unsigned char>* image) {
    std::vector<unsigned char> file(16, 0); // nothing starts at offset 0
    auto add = [&](int entry, const std::vector<unsigned char>& block) {
        // The offset is taken before the block is appended, so entry 0 points to 16 and, being 266
        // bytes long, puts entry 1 at 282. The size has only one word, and the entry's last two
        // bytes are left as they were.
        const std::size_t at = kGame2ShapeDirectoryAt + 8 * static_cast<std::size_t>(entry);
        if (image) {
            Put16(*image, at, static_cast<unsigned>(file.size() & 0xFFFF));
            Put16(*image, at + 2, static_cast<unsigned>(file.size() >> 16));
            Put16(*image, at + 4, static_cast<unsigned>(block.size()));
        }
        file.insert(file.end(), block.begin(), block.end());
    };
    for (int k = 0; k < kGame2Shapes; ++k) {
        std::vector<std::vector<Span>> sizes;
        for (int z = 0; z < kGeneratedShapeSizes; ++z)
            sizes.push_back(ShapeSpans(z));
        add(k, Game2Block(sizes, GeneratedShapeColour(k)));
    }
    // The literal entries continue straight after kGame2Shapes; changing that count means
    // renumbering them.
    add(23, SetBlock(1, 4));
    add(24, SetBlock(1, 15));
    add(25, SetBlock(10, 11));
    return file;
}

} // namespace

std::vector<unsigned char> MakeVl2Shapes() {
    return BuildVl2Shapes(nullptr);
}

void PutVl2ShapeDirectory(std::vector<unsigned char>& image) {
    // The file is built again and dropped, just for its offsets. The image must already reach past
    // the directory, or Put16 throws.
    BuildVl2Shapes(&image);
}

std::vector<unsigned char> MakeVl2Data() {
    std::vector<unsigned char> data(4096, 0);
    static constexpr int kMasks[3][3] = {{0x57, 0x25, 0x22}, {0xF7, 0x75, 0x52}, {0x75, 0x54, 0x21}};
    for (int i = 0; i < 5; ++i) {
        // Five identical 14-byte records; their ids 2040 to 2043 also have rows in
        // DosRacePictureSize, so change both together.
        const std::size_t base = 2246 + 14 * static_cast<std::size_t>(i);
        Put16(data, base, 2040);
        Put16(data, base + 2, 2041);
        Put16(data, base + 4, 2042);
        Put16(data, base + 10, 2043);
        // Three 22-byte mask rows per record, with the masks at bytes 9 to 11: record 1, row 2 is
        // row 5, starting at 1850 + 110 + 9 = 1969. The fifteen rows end at 2180, before the
        // records at 2246.
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < 3; ++j)
                data[1850 + 22 * static_cast<std::size_t>(3 * i + r) + 9 + static_cast<std::size_t>(j)] =
                    static_cast<unsigned char>(kMasks[r][j]);
    }
    return data;
}

bool DosRacePictureSize(int game, int id, int& width, int& height) {
    constexpr GamePictureSize kSizes[] = {
        // Signs and destination markers: seven sizes in row 0 of a 320-wide picture.
        {1, 1258, 320, 43},
        {1, 1261, 320, 43},
        {1, 1262, 320, 43},
        {1, 1236, 320, 43},
        {1, 1237, 320, 43},
        {1, 1238, 320, 43},
        {2, 2047, 320, 43},
        {2, 2049, 320, 43},
        {2, 2050, 320, 43},
        {2, 2032, 320, 43},
        {2, 2033, 320, 43},
        {2, 2034, 320, 43},
        // Game 1's horizon strips and the door mirror's backdrops.
        {1, 1005, 320, 52},
        {1, 1267, 320, 20},
        {1, 1009, 80, 26},
        {2, 2037, 80, 27},
        {2, 2063, 80, 27},
        // The opponent's car near and from the side, and the police car.
        {1, 1003, 64, 32},
        {1, 1004, 64, 32},
        {1, 1057, 64, 32},
        {1, 1091, 48, 20},
        {1, 1010, 64, 32},
        {1, 1011, 64, 32},
        {1, 1012, 64, 32},
        {1, 1239, 48, 20},
        {1, 1247, 64, 32},
        {1, 1248, 64, 32},
        {1, 1092, 48, 20},
        {1, 1249, 64, 32},
        {1, 1250, 64, 32},
        {1, 1251, 48, 20},
        {1, 1252, 64, 32},
        {1, 1253, 64, 32},
        {1, 1254, 48, 20},
        {1, 1241, 64, 32},
        {1, 1242, 48, 24},
        {1, 1246, 48, 20},
        {2, 2040, 64, 32},
        {2, 2041, 64, 32},
        {2, 2042, 64, 32},
        {2, 2043, 48, 20},
    };
    return FindPictureSize(kSizes, game, id, width, height);
}

} // namespace testsupport
