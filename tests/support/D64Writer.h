#pragma once
// Builds C64 1541 disk images (.d64) the way the drive lays them out, from the zone table
// rather than from the reader's own helpers.
#include "audio/ExtractD64File.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using std::size_t;
using std::uint8_t;

constexpr size_t k35TrackSize = 174848;
constexpr size_t k40TrackSize = 196608;

using TrackSector = std::pair<int, int>;

// Sectors are filled by hand (Link, Entry, Chain); the image starts with an empty directory.
class DiskBuilder {
  public:
    explicit DiskBuilder(size_t size = k35TrackSize) : image_(size, 0) {
        // An empty directory sector 18/1 ending the chain.
        At(18, 1)[0] = 0;
        At(18, 1)[1] = 0xFF;
    }

    static int Sectors(int track) { return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17; }

    uint8_t* At(int track, int sector) {
        size_t index = 0;
        for (int t = 1; t < track; ++t)
            index += Sectors(t);
        return image_.data() + (index + sector) * 256;
    }

    void Link(TrackSector from, TrackSector to) {
        At(from.first, from.second)[0] = static_cast<uint8_t>(to.first);
        At(from.first, from.second)[1] = static_cast<uint8_t>(to.second);
    }

    // Writes a directory entry; the disk's name is padded with 0xA0 as the drive does.
    void Entry(TrackSector dir, int index, uint8_t type, TrackSector first, const std::string& diskName) {
        uint8_t* e = At(dir.first, dir.second) + index * 32;
        e[2] = type;
        e[3] = static_cast<uint8_t>(first.first);
        e[4] = static_cast<uint8_t>(first.second);
        for (int i = 0; i < 16; ++i)
            e[5 + i] = i < static_cast<int>(diskName.size()) ? static_cast<uint8_t>(diskName[i]) : 0xA0;
    }

    // Stores data in the given sectors, 254 bytes each, linked in order.
    void Chain(const std::vector<TrackSector>& sectors, const std::vector<uint8_t>& data) {
        size_t pos = 0;
        for (size_t i = 0; i < sectors.size(); ++i) {
            uint8_t* s = At(sectors[i].first, sectors[i].second);
            const size_t n = std::min<size_t>(254, data.size() - pos);
            std::copy(data.begin() + pos, data.begin() + pos + n, s + 2);
            pos += n;
            if (i + 1 < sectors.size()) {
                Link(sectors[i], sectors[i + 1]);
            } else {
                s[0] = 0;
                s[1] = static_cast<uint8_t>(n + 1);
            }
        }
    }

    std::vector<uint8_t> Extract(const std::string& name, std::string* error = nullptr) const {
        return ExtractD64File(image_.data(), image_.size(), name, error);
    }

    std::vector<uint8_t>& Image() { return image_; }

  private:
    std::vector<uint8_t> image_;
};

// A 35-track image holding the program files in order: the directory on track 18 from sector 1
// (eight entries a sector), the files on tracks 1 to 17 one after the other. Names are written in
// capitals, as the C64 shows them.
inline std::vector<uint8_t> MakeD64Image(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    DiskBuilder disk;
    int track = 1;
    int sector = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const TrackSector dir{18, 1 + static_cast<int>(i / 8)};
        if (i % 8 == 0 && i > 0)
            disk.Link({18, dir.second - 1}, dir);
        if (i % 8 == 0) {
            disk.At(dir.first, dir.second)[0] = 0;
            disk.At(dir.first, dir.second)[1] = 0xFF;
        }
        std::vector<TrackSector> sectors;
        const size_t count = std::max<size_t>(1, (files[i].second.size() + 253) / 254);
        for (size_t s = 0; s < count; ++s) {
            if (sector == DiskBuilder::Sectors(track)) {
                ++track;
                sector = 0;
            }
            sectors.emplace_back(track, sector++);
        }
        std::string upper = files[i].first;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
        disk.Entry(dir, static_cast<int>(i % 8), 0x82, sectors.front(), upper);
        disk.Chain(sectors, files[i].second);
    }
    return disk.Image();
}

} // namespace testsupport
