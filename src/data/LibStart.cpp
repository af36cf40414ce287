/*
 * Decodes the pictures of the start library one at a time and turns what goes wrong into a phrase
 * for the player. CheckLibStart reads the library's records, then runs TakePictures once for the
 * intro and, for game 2, once more for the ending. TakePictures calls DecodeLibStartPicture for
 * each number and gathers the faults into a Taken. The two results are then merged into one
 * reason, chosen by a fixed order of causes, and a list of losses. Each scene starts its own pixel
 * total, while the count of bytes needed is shared between them.
 */
#include "data/LibStart.h"

#include "data/Counted.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>

namespace {

// Where a picture's packed bytes end, counted from the start of the file.
std::uint64_t PictureEnd(const BitmapLibrary& library, const BitmapEntry_t& entry) {
    return DataAreaStart(library.count) + entry.offset + entry.sizePacked;
}

// The faults of the pictures one scene takes, in the order it takes them.
struct Taken {
    int pictures = 0;
    int lost = 0;
    bool pastEnd = false;
    bool missing = false;
    // Record numbers: game 2's ending takes pictures its intro took.
    std::set<int> oversized;
    // Kept as numbers rather than a count, so that a record both scenes take is told once.
    std::set<int> startPastEnd;
    bool pastTotal = false;
};

Taken TakePictures(const std::vector<unsigned char>& bytes, const BitmapLibrary& library,
                   const std::vector<int>& numbers, std::uint64_t& needed) {
    Taken taken;
    std::uint64_t decoded = 0;
    std::vector<unsigned char> planes;
    for (int n : numbers) {
        ++taken.pictures;
        const LibStartFault fault = DecodeLibStartPicture(bytes, library, n, decoded, planes);
        // Only these faults leave a record whose end is worth measuring: a missing one has no
        // entry to index, and an oversized one has sizes that cannot be believed. Pictures that
        // decode count too, so `needed` ends as the furthest end among them all.
        if (fault == LibStartFault::None || fault == LibStartFault::PastEnd ||
            fault == LibStartFault::StartsPastEnd)
            needed = std::max(needed, PictureEnd(library, library.entries[static_cast<std::size_t>(n)]));
        if (fault == LibStartFault::None)
            continue;
        ++taken.lost;
        taken.pastEnd = taken.pastEnd || fault == LibStartFault::PastEnd;
        if (fault == LibStartFault::StartsPastEnd)
            taken.startPastEnd.insert(n);
        taken.missing = taken.missing || fault == LibStartFault::Missing;
        if (fault == LibStartFault::Oversized)
            taken.oversized.insert(n);
        taken.pastTotal = taken.pastTotal || fault == LibStartFault::PastTotal;
    }
    return taken;
}

} // namespace

// The checks run from cheapest to dearest, and the first that fails names the fault; nothing is
// unpacked until the record's size, the running total and its place in the file have all passed. A
// picture that fails adds nothing to `decodedPixels`, so it takes no room from the ones after it.
LibStartFault DecodeLibStartPicture(const std::vector<unsigned char>& bytes, const BitmapLibrary& library,
                                    int n, std::uint64_t& decodedPixels, std::vector<unsigned char>& planes) {
    planes.clear();
    if (n < 0 || static_cast<std::size_t>(n) >= library.entries.size())
        return LibStartFault::Missing;
    const BitmapEntry_t& entry = library.entries[static_cast<std::size_t>(n)];
    const std::uint64_t pixels = std::uint64_t{entry.width} * entry.height;
    if (!PictureSizeIsReal(entry))
        return LibStartFault::Oversized;
    // The limit itself is still allowed; only a total above it is refused. Depth does not count,
    // as the total is in pixels.
    if (decodedPixels + pixels > kMaxLibraryPixels)
        return LibStartFault::PastTotal;
    // A start exactly at the end is not past it. In a file of 1000 bytes, 10 packed bytes starting
    // at 1000 give PastEnd, with 1010 bytes needed, while a start at 1001 gives StartsPastEnd.
    if (DataAreaStart(library.count) + entry.offset > bytes.size())
        return LibStartFault::StartsPastEnd;
    if (PictureEnd(library, entry) > bytes.size())
        return LibStartFault::PastEnd;
    try {
        // If this throws, the assignment never happens, so `planes` stays empty from the clear
        // above.
        planes = DecodeLibPEntry(bytes, entry, library.count);
    } catch (const std::exception&) {
        return LibStartFault::Unpacks;
    }
    decodedPixels += pixels;
    return LibStartFault::None;
}

LibStartLoss CheckLibStart(const std::vector<unsigned char>& bytes, bool game2) {
    std::optional<BitmapLibrary> library;
    try {
        library = ReadBitmapLibrary(bytes);
    } catch (const std::exception&) {
        // The container's own words ("Read beyond vector bounds") say nothing to a player.
        LibStartLoss loss{bytes.empty() ? "it is empty"
                                        : "it is damaged (its picture records run past its end)",
                          {"intro pictures"}};
        if (game2)
            loss.losses.emplace_back("ending");
        return loss;
    }

    std::vector<int> intro;
    // Game 1 asks for its six pictures whatever the file holds, so a library of four gives two
    // Missing faults. Game 2 asks only for records that exist, so its intro cannot meet Missing.
    const std::size_t introCount = game2 ? library->entries.size() : kGame1IntroPictures;
    for (std::size_t n = 0; n < introCount; ++n)
        intro.push_back(static_cast<int>(n));
    std::uint64_t needed = 0;
    const Taken introTaken = TakePictures(bytes, *library, intro, needed);
    Taken endTaken;
    // A game 2 library below the required size is not decoded for the ending: all four pictures
    // are set down as missing by hand. For game 1 `endTaken` stays at zero and adds neither a
    // reason nor a loss.
    if (game2)
        endTaken =
            library->entries.size() >= kVl2EndLibraryPictures
                ? TakePictures(bytes, *library, {kVl2EndPictures.begin(), kVl2EndPictures.end()}, needed)
                : Taken{.pictures = 4, .lost = 4, .missing = true, .oversized = {}, .startPastEnd = {}};

    LibStartLoss loss;
    if (introTaken.lost == 0 && endTaken.lost == 0)
        return loss;
    // Merging the sets counts a shared record once: if picture 33 is oversized for both the intro
    // and the ending, the reason speaks of one record, not two.
    std::set<int> oversized = introTaken.oversized;
    oversized.insert(endTaken.oversized.begin(), endTaken.oversized.end());
    std::set<int> startPastEnd = introTaken.startPastEnd;
    startPastEnd.insert(endTaken.startPastEnd.begin(), endTaken.startPastEnd.end());
    // A file cut short loses the pictures after the cut, which then start past its end too.
    if (introTaken.pastEnd || endTaken.pastEnd)
        loss.reason = "it is cut short (" + std::to_string(bytes.size()) + " bytes, " +
                      std::to_string(needed) + " needed)";
    else if (!startPastEnd.empty())
        loss.reason = "it is damaged (" +
                      (startPastEnd.size() == 1
                           ? std::string("a picture record's offset lies")
                           : std::to_string(startPastEnd.size()) + " picture records' offsets lie") +
                      " past the end of its " + Counted(bytes.size(), "byte", "bytes") + ")";
    else if (introTaken.missing || endTaken.missing)
        loss.reason = "it is damaged (it holds " + std::to_string(library->entries.size()) + " pictures)";
    else if (!oversized.empty())
        loss.reason = "it is damaged (" +
                      (oversized.size() == 1 ? std::string("a picture record claims")
                                             : std::to_string(oversized.size()) + " picture records claim") +
                      " more than " + std::to_string(kMaxPictureSide) + " x " +
                      std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureDepth) + ")";
    else if (introTaken.pastTotal || endTaken.pastTotal)
        loss.reason = "it is damaged (its pictures would take more than " +
                      std::to_string(kMaxLibraryPixels) + " pixels)";
    else
        loss.reason = "it is damaged (its pictures do not unpack)";
    // This also holds for a game 2 library with no records, where 0 of 0 are lost: the intro has
    // nothing to show, so it is told as lost whole.
    if (introTaken.lost == introTaken.pictures)
        loss.losses.emplace_back("intro pictures");
    else if (introTaken.lost > 0)
        loss.losses.push_back(std::to_string(introTaken.lost) + " of its " +
                              std::to_string(introTaken.pictures) + " intro pictures");
    // Game 2's ending shows nothing without any one of its pictures: it is skipped whole.
    if (endTaken.lost > 0)
        loss.losses.emplace_back("ending");
    return loss;
}
