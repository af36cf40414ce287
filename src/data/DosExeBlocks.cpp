/*
 * Cuts fixed blocks out of a game's DOS executable image and reports which parts of the art cannot
 * be had. Each game has a table pairing its blocks with a phrase for the loss, and
 * DosArtPartsMissing tries every block of the chosen table.
 */
#include "data/DosExeBlocks.h"

#include "data/ExeBlock.h"

#include <algorithm>

namespace {

struct BlockUse {
    DosExeBlock block;
    const char* loss;
};

constexpr const char* kFont = "DOS font (using the Amiga font)";
constexpr const char* kGauges = "DOS race gauges";
constexpr const char* kMarkerAndShifter = "DOS steering marker and shifter";
constexpr const char* kShapes = "DOS roadside shapes";

// The table order is the order of the reported phrases. Blocks that serve the same part share a
// phrase, so that the loss is named once.
constexpr BlockUse kGame1Uses[] = {
    {kGame1DosFont, kFont},
    {kGame1DosGauges, kGauges},
    {kGame1DosMarker, kMarkerAndShifter},
    {kGame1DosShifter, kMarkerAndShifter},
    {kGame1DosShapePointers, kShapes},
    {kGame1DosIntroColours, "DOS intro colours"},
    {kGame1DosIntroLastColours, "DOS intro colours"},
    {kGame1DosHallColours, "DOS hall of fame background (using the Amiga one)"},
};

constexpr BlockUse kGame2Uses[] = {
    {kGame2DosFont, kFont},
    {kGame2DosGaugeSteps, kGauges},
    {kGame2DosGaugeDials, kGauges},
    {kGame2DosMarker, kMarkerAndShifter},
    {kGame2DosShifter, kMarkerAndShifter},
    {kGame2DosCockpitWords, "DOS cockpit pictures"},
    {kGame2DosShapeDirectory, kShapes},
};

} // namespace

std::vector<unsigned char> ReadDosExeBlock(std::span<const unsigned char> image, const DosExeBlock& block) {
    return ReadExeBlock(image, block.segment, block.offset, block.length);
}

// A block that comes back shorter than its length counts as missing. If the marker and the shifter
// are both gone, their common phrase is added for the first and found already present for the
// second.
std::vector<std::string> DosArtPartsMissing(std::span<const unsigned char> image, bool game2) {
    std::vector<std::string> missing;
    // The two arrays differ in length and so in type; as spans they can be the two arms of one
    // conditional.
    for (const BlockUse& use :
         game2 ? std::span<const BlockUse>(kGame2Uses) : std::span<const BlockUse>(kGame1Uses))
        if (ReadDosExeBlock(image, use.block).size() < use.block.length &&
            std::find(missing.begin(), missing.end(), use.loss) == missing.end())
            missing.emplace_back(use.loss);
    return missing;
}
