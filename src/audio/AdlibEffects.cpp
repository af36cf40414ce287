/*
 * Turns an effect number and a duration into a time-ordered list of chip register writes.
 * BuildEffect chooses notes by kind, finds their patches by name and lays each note out as its own
 * group, and LayOutGroups merges the groups by time. Group order decides which write comes first
 * on a shared sample, which is why the key-offs are appended last. A patch missing from the bank
 * leaves its note out without an error.
 */
#include "audio/AdlibTimeline.h"

#include <algorithm>
#include <cmath>

namespace vl2mus {
namespace {

constexpr std::uint32_t kTwoSeconds = 2 * kChipRate;
// Longest effect: a sound that runs until stopped gives up after an hour.
constexpr double kLongestSeconds = 3600;

struct NoteRow {
    const char* patch;
    int channel;
    int velocity;
    int note;
};

} // namespace

// The first match wins. The pointer points into `patches`, so it is valid only until that vector
// changes.
const Patch* FindPatch(const std::vector<Patch>& patches, const std::string& name) {
    for (const Patch& patch : patches)
        if (patch.name == name)
            return &patch;
    return nullptr;
}

// The stable sort keeps group order at equal times: group A with writes at 0 and 5 and group B
// with one at 0 give A0, B0, A5.
Timeline LayOutGroups(const std::vector<Timeline>& groups) {
    Timeline all;
    std::size_t size = 0;
    for (const Timeline& group : groups)
        size += group.size();
    all.reserve(size);
    for (const Timeline& group : groups)
        all.insert(all.end(), group.begin(), group.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const RegWrite& a, const RegWrite& b) { return a.time < b.time; });
    return all;
}

// There are about 72.8 steps to a second, so 16 steps last about 0.22 s.
std::uint32_t TimerSteps(int steps) {
    return static_cast<std::uint32_t>(std::trunc(steps * static_cast<double>(kChipRate) / 72.8260498046875));
}

// The channel that stopping a kind keys off, so it must agree with the channels played in
// BuildEffect. Kinds 0 and 1 use two channels, and this gives the one of their "hitcar" note.
int EffectChannel(int kind) {
    switch (kind) {
    case 0:
    case 1:
    case 6:
    case 7:
    case 14:
        return 4;
    case 2:
    case 3:
    case 4:
    case 12:
    case 13:
        return 3;
    case 8:
        return 2;
    default:
        return 5;
    }
}

Timeline BuildEffect(int kind, double seconds, const std::vector<Patch>& patches, int random) {
    // Written as a negation so that NaN becomes 0 too.
    if (!(seconds > 0))
        seconds = 0;
    const auto length =
        static_cast<std::uint32_t>(std::trunc(std::min(seconds, kLongestSeconds) * kChipRate));
    std::vector<Timeline> groups;
    // Each note's key-off goes last among the writes of its sample, so that a pitch step landing
    // on that sample cannot key the note on again for good.
    std::vector<Timeline> keyOffs;
    const auto play = [&](const NoteRow& row, std::uint32_t start, std::uint32_t duration) {
        const Patch* patch = FindPatch(patches, row.patch);
        if (!patch)
            return;
        Timeline group;
        PlayPatchNote(group, *patch, row.channel, row.velocity, row.note, start, duration);
        if (group.empty())
            return;
        // Relies on PlayPatchNote putting the key-off last in the group.
        keyOffs.push_back({group.back()});
        group.pop_back();
        groups.push_back(std::move(group));
    };
    switch (kind) {
    case 0:
        play({"hitcar", 4, 127, 20}, 0, 1);
        play({"crash", 5, 127, 25}, 0, 1);
        break;
    case 1:
        play({"hitcar", 4, 127, 20}, 0, 1);
        play({"turn", 3, 127, 61 + random}, 0, 1);
        break;
    case 2:
        play({"hitcar", 3, 112, 46}, 0, kTwoSeconds);
        break;
    case 3:
        play({"turn", 3, 117, 61}, 0, kTwoSeconds);
        break;
    case 4:
        play({"turn1", 3, 117, 16}, 0, kTwoSeconds);
        break;
    case 5:
        play({"part", 5, 106, 90}, 0, length);
        break;
    case 6:
        play({"paint", 4, 90, 82}, 0, length);
        break;
    case 7:
        play({"paint", 4, 106, 84}, 0, length);
        break;
    case 8:
        play({"police", 2, 127, 80}, 0, length);
        // Without the patch no note was started, and the pitch steps would key the channel on by
        // themselves. They fall at steps 20, 41, 61, 82 and so on, alternating notes 85 and 80.
        if (FindPatch(patches, "police")) {
            for (int e = 20; TimerSteps(e) < length; e += 41) {
                groups.emplace_back();
                NoteOn(groups.back(), TimerSteps(e), 2, 85, true);
                if (TimerSteps(e + 21) < length) {
                    groups.emplace_back();
                    NoteOn(groups.back(), TimerSteps(e + 21), 2, 80, true);
                }
            }
        }
        break;
    case 9:
        for (int e = 0; TimerSteps(e) < length; e += 16)
            play({"part", 5, 96, 120}, TimerSteps(e), TimerSteps(8));
        break;
    case 10:
        play({"part", 5, 56, 14}, 0, length);
        break;
    case 11:
        play({"part", 5, 74, 28}, 0, length);
        break;
    case 12:
        play({"turn1", 3, 127, 14}, 0, length);
        break;
    case 13:
        play({"piano1", 3, 127, 92}, 0, 1);
        break;
    case 14:
        play({"hitcar", 4, 127, 40}, 0, kTwoSeconds);
        break;
    default:
        break;
    }
    groups.insert(groups.end(), keyOffs.begin(), keyOffs.end());
    return LayOutGroups(groups);
}

} // namespace vl2mus
