/*
 * Lays out a save as big-endian bytes in one growing buffer: a 46-byte header, each car's 52-byte
 * record with its parts right behind it, the spares, the padding and a 190-byte statistics block.
 * Each block is added as zeros at the end and then filled by offset, so fields not set here read
 * as 0.
 */
#include "support/OwnSaveWriter.h"

namespace testsupport {

namespace {

// Overwrites bytes that must already exist; the caller resizes first.
void Be16(std::vector<std::uint8_t>& out, std::size_t at, unsigned value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
}

void Be32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    Be16(out, at, value >> 16);
    Be16(out, at + 2, value & 0xFFFF);
}

// Each part takes 10 bytes and an empty list adds nothing. No length is stored: the link in the
// last four bytes is 0 in the last record.
void AppendParts(std::vector<std::uint8_t>& out, const std::vector<OwnSavePart>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t at = out.size();
        out.resize(at + 10, 0);
        Be16(out, at, parts[i].cost);
        Be16(out, at + 2, parts[i].wear);
        out[at + 5] = static_cast<std::uint8_t>(parts[i].code);
        // Any non-zero link means another record follows.
        Be32(out, at + 6, i + 1 < parts.size() ? 0x00C0FFEEu : 0u);
    }
}

} // namespace

std::vector<std::uint8_t> MakeOwnSave(const OwnSave& save) {
    std::vector<std::uint8_t> out(46, 0);
    // A name of 16 bytes or more fills the field and leaves no ending zero.
    for (std::size_t i = 0; i < save.name.size() && i < 16; ++i)
        out[i] = static_cast<std::uint8_t>(save.name[i]);
    Be32(out, 16, save.bankroll);
    Be16(out, 34, save.carCount.value_or(static_cast<unsigned>(save.cars.size())));
    for (const OwnSaveCar& car : save.cars) {
        const std::size_t at = out.size();
        out.resize(at + 52, 0);
        Be16(out, at, car.value);
        out[at + 3] = static_cast<std::uint8_t>(car.specIndex);
        out[at + 4] = static_cast<std::uint8_t>(car.paint);
        for (std::size_t k = 0; k < 6; ++k)
            out[at + 34 + k] = 3;
        out[at + 42] = 1;
        out[at + 43] = static_cast<std::uint8_t>(car.tune);
        out[at + 45] = static_cast<std::uint8_t>(car.fuel);
        out[at + 46] = static_cast<std::uint8_t>(car.flags);
        // The seven slot words fill bytes 6 to 33. A non-zero word announces a list, so the lists
        // must follow in the same slot order.
        for (std::size_t slot = 0; slot < car.parts.size(); ++slot)
            if (!car.parts[slot].empty())
                Be32(out, at + 6 + 4 * slot, 0x00A00000u + static_cast<std::uint32_t>(slot));
        for (const auto& list : car.parts)
            AppendParts(out, list);
    }
    AppendParts(out, save.spares);
    out.resize(out.size() + save.padding, 0);

    const std::size_t stats = out.size();
    out.resize(stats + 190, 0);
    // The mask keeps the low 16 bits, so -1 is stored as FFFF.
    Be16(out, stats, static_cast<unsigned>(save.racesCompleted) & 0xFFFF);
    Be16(out, stats + 2, static_cast<unsigned>(save.roadRep) & 0xFFFF);
    Be16(out, stats + 4, static_cast<unsigned>(save.dragRep) & 0xFFFF);
    Be16(out, stats + 6, save.kingFlag);
    // The entries are 8 bytes apart; the last writes bytes 177 and 179, short of the ticks at 184.
    for (std::size_t k = 0; k < 22; ++k) {
        out[stats + 9 + 8 * k] = static_cast<std::uint8_t>(save.poolSpecs[k]);
        out[stats + 9 + 8 * k + 2] = save.known[k] ? 1 : 0;
    }
    Be32(out, stats + 184, save.ticks);
    Be16(out, stats + 188, static_cast<unsigned>(save.trackVariant) & 0xFFFF);
    return out;
}

} // namespace testsupport
