/*
 * Opens zip archives through libzip, unpacks single members into memory and lists the zip packs
 * the program knows. OpenZip is the shared way in, and its handle closes the archive on every path
 * out. Extraction finds the member, checks the sizes its header claims, and only then allocates
 * and reads, so an implausible claim is turned down before it can cost memory.
 */
#include "data/ZipReader.h"

#include "data/GameFiles.h"
#include "data/GameTable.h"

#include <SDL.h>
#include <zip.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace {

struct ZipCloser {
    // Discarding closes the archive without writing anything back, which fits an archive opened
    // read-only.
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
        // On an error file_size returns the largest possible number, which would let any
        // compressed size through. With 0 instead, SizesPlausible turns down every member that has
        // compressed data.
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
    // libzip marks in valid which fields it filled in, so the sizes and the method count only when
    // all three bits are set.
    if ((st.valid & need) != need || st.comp_size > archiveSize)
        return false;
    if (st.comp_method == ZIP_CM_STORE)
        return st.size == st.comp_size;
    // The division keeps the multiplication below from overflowing. A member of 100 compressed
    // bytes may claim up to 100 * 1032 + 64 = 103264 bytes.
    if (st.comp_method == ZIP_CM_DEFLATE)
        return st.comp_size <= UINT64_MAX / kMaxDeflateRatio &&
               st.size <= st.comp_size * kMaxDeflateRatio + 64;
    return false; // the games' packs use only these two methods
}

} // namespace

std::vector<unsigned char> ZipExtractToMemory(const std::filesystem::path& zipPath, const std::string& member,
                                              uint64_t maxSize, std::string* error) {
    const std::string pathText = zipPath.string();
    // `why` for the caller who asked for it, else `warning` logged.
    auto fail = [&](const std::string& why, const std::string& warning) {
        // The error text is written only on failure. A member of zero bytes also gives an empty
        // vector, so a caller who must tell the two apart should pass an empty string and look at
        // it afterwards.
        if (error)
            *error = why;
        else
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "ZipExtractToMemory: %s", warning.c_str());
        return std::vector<unsigned char>{};
    };
    uint64_t archiveSize = 0;
    ZipHandle zip = OpenZip(zipPath, &archiveSize);
    if (!zip)
        return fail("the zip cannot be opened", "cannot open zip: " + pathText);
    const zip_int64_t index = zip_name_locate(zip.get(), member.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return fail(member + " is not inside", "'" + member + "' not found in " + pathText);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0)
        return fail("its " + member + " cannot be read", "stat failed for '" + member + "'");
    auto failed = [&] {
        return fail("its " + member + " is damaged (it does not unpack whole with its checksum)",
                    "extraction failed for '" + member + "'");
    };
    if (!SizesPlausible(st, archiveSize) || st.size > maxSize)
        return fail("its " + member + " claims an impossible size (" + std::to_string(st.size) + " bytes)",
                    "extraction failed for '" + member + "'");
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(st.size));
    } catch (const std::bad_alloc&) {
        return failed();
    }
    // Declared after the archive handle, so it is destroyed first and the member is closed before
    // its archive.
    ZipFileHandle file(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(index), 0));
    if (!file)
        return failed();
    uint64_t got = 0;
    while (got < bytes.size()) {
        const zip_int64_t n = zip_fread(file.get(), bytes.data() + got, bytes.size() - got);
        // One read may return fewer bytes than asked for, hence the loop. Zero here means the data
        // ended before the size in the header was reached, and a negative number is a read error.
        if (n <= 0)
            return failed();
        got += static_cast<uint64_t>(n);
    }
    // Reading on to the end makes libzip compare the checksum, and shows data longer than
    // the header said.
    unsigned char extra;
    // Only 0 is a good answer: 1 means surplus data and -1 an error. For a member of zero bytes
    // this is the only read.
    if (zip_fread(file.get(), &extra, 1) != 0)
        return failed();
    return bytes;
}

bool ZipContains(const std::filesystem::path& zipPath, const std::string& member) {
    ZipHandle zip = OpenZip(zipPath);
    if (!zip)
        return false;
    // Looks the name up without unpacking, so true says nothing about whether the member's data is
    // intact.
    return zip_name_locate(zip.get(), member.c_str(), ZIP_FL_NOCASE) >= 0;
}

bool ZipOpens(const std::filesystem::path& zipPath) {
    return OpenZip(zipPath) != nullptr;
}

const std::vector<ZipPack>& GetKnownZipPacks() {
    // Built on the first call and kept for the rest of the run, so callers may hold on to the
    // reference. The two games' packs come first, in game order.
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
