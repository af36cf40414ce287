#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One line of a vector shape of the DOS road hazards: three data bytes, drawn by the race
// code, and the line's colour.
struct DosShapeLine {
    std::array<uint8_t, 3> data{};
    uint8_t color = 0;

    friend bool operator==(const DosShapeLine&, const DosShapeLine&) = default;
};

using DosShapeLineList = std::vector<DosShapeLine>;
using DosShape = std::vector<DosShapeLineList>;
// A shape set: frames, each frame the line lists of its parts.
using DosShapeFrame = std::vector<DosShapeLineList>;
using DosShapeSet = std::vector<DosShapeFrame>;

// Game 1's 20 shapes from the unpacked DOS executable; nothing when the pointer table is
// missing, an empty shape where a shape's header or list is. All shapes together hold at most
// as many records and lines as the file has room for; records past that are left empty.
std::vector<DosShape> ReadGame1DosShapes(std::span<const unsigned char> exe);

// Game 2: one shape per 8-byte directory entry; entries from 23 on, and blocks that are
// short or outside the shape file, give empty shapes so the numbering holds.
std::vector<DosShape> ReadDosShapes(std::span<const unsigned char> shapeFile,
                                    std::span<const unsigned char> directory);

// Why ReadDosShapes or ReadDosShapeSets would leave a shape of `directory` empty or cut: its
// block is not wholly inside `shapeFile`, or its header table is not inside its block. A phrase
// that follows "is left out: " ("it is too short for the roadside shapes (100 bytes, 5000
// needed)"); empty when every shape they read is whole.
// With `count`, how many of the directory's shapes and sets the readers take (`read`) and how
// many of those the file does not hold whole (`cut`).
struct DosShapeCount {
    int read = 0;
    int cut = 0;
};
std::string DosShapesShortfall(std::span<const unsigned char> shapeFile,
                               std::span<const unsigned char> directory, DosShapeCount* count = nullptr);

// Game 2: the shape sets of directory entries 23 to 25 (as many as the directory holds).
std::vector<DosShapeSet> ReadDosShapeSets(std::span<const unsigned char> shapeFile,
                                          std::span<const unsigned char> directory);
