#include "data/ZipReader.h"

#include "data/GameFiles.h"
#include "data/GameTable.h"

#include <SDL.h>
#include <zip.h>

#include <cstdint>
#include <memory>
#include <new>

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

ZipHandle OpenZip(const std::filesystem::path& zip, uint64_t* archiveSize = nullptr) {
    const std::filesystem::path resolved = ResolveNoCase(zip);
    int error = 0;
    ZipHandle handle(zip_open(resolved.string().c_str(), ZIP_RDONLY, &error));
    if (handle && archiveSize) {
        std::error_code ec;
        *archiveSize = std::filesystem::file_size(resolved, ec);
        if (ec)
            *archiveSize = 0;
    }
    return handle;
}

// A member cannot be larger in the archive than the archive itself, and deflate cannot expand data by more
// than about 1032 to 1; a member claiming more has a lying header, and believing it would mean allocating
// whatever the header says.
constexpr uint64_t kMaxDeflateRatio = 1032;

bool SizesPlausible(const zip_stat_t& st, uint64_t archiveSize) {
    const zip_uint64_t need = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if ((st.valid & need) != need || st.comp_size > archiveSize)
        return false;
    if (st.comp_method == ZIP_CM_STORE)
        return st.size == st.comp_size;
    if (st.comp_method == ZIP_CM_DEFLATE)
        return st.comp_size <= UINT64_MAX / kMaxDeflateRatio &&
               st.size <= st.comp_size * kMaxDeflateRatio + 64;
    return false; // the games' packs use only these two methods
}

} // namespace

std::vector<unsigned char> ZipExtractToMemory(const std::filesystem::path& zipPath, const std::string& member,
                                              uint64_t maxSize) {
    const std::string pathText = zipPath.string();
    uint64_t archiveSize = 0;
    ZipHandle zip = OpenZip(zipPath, &archiveSize);
    if (!zip) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "ZipExtractToMemory: cannot open zip: %s",
                    pathText.c_str());
        return {};
    }
    const zip_int64_t index = zip_name_locate(zip.get(), member.c_str(), ZIP_FL_NOCASE);
    if (index < 0) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "ZipExtractToMemory: '%s' not found in %s", member.c_str(),
                    pathText.c_str());
        return {};
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "ZipExtractToMemory: stat failed for '%s'", member.c_str());
        return {};
    }
    auto failed = [&member] {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "ZipExtractToMemory: extraction failed for '%s'",
                    member.c_str());
        return std::vector<unsigned char>{};
    };
    if (!SizesPlausible(st, archiveSize) || st.size > maxSize)
        return failed();
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(st.size));
    } catch (const std::bad_alloc&) {
        return failed();
    }
    ZipFileHandle file(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(index), 0));
    if (!file)
        return failed();
    uint64_t got = 0;
    while (got < bytes.size()) {
        const zip_int64_t n = zip_fread(file.get(), bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            return failed();
        got += static_cast<uint64_t>(n);
    }
    // Reading on to the end makes libzip compare the checksum, and shows data longer than
    // the header said.
    unsigned char extra;
    if (zip_fread(file.get(), &extra, 1) != 0)
        return failed();
    return bytes;
}

bool ZipContains(const std::filesystem::path& zipPath, const std::string& member) {
    ZipHandle zip = OpenZip(zipPath);
    if (!zip)
        return false;
    return zip_name_locate(zip.get(), member.c_str(), ZIP_FL_NOCASE) >= 0;
}

const std::vector<ZipPack>& GetKnownZipPacks() {
    static const std::vector<ZipPack> packs = [] {
        std::vector<ZipPack> list;
        for (GameId game : {kGame1, kGame2}) {
            const GameTableEntry& entry = GetGameTableEntry(game);
            list.push_back({entry.zipName,
                            true,
                            {GetDiskImageName(entry.disk1Image), GetDiskImageName(entry.disk2Image)}});
        }
        list.push_back({"vlsepc.zip", false, {}});
        return list;
    }();
    return packs;
}
