#include "support/ZipWriter.h"

#include "support/WholeFile.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr time_t kFixedDate = 631152000; // 1990-01-01

} // namespace

ZipWriter& ZipWriter::Add(std::string name, std::vector<unsigned char> bytes, ZipMethod method) {
    members_.push_back({std::move(name), std::move(bytes), method});
    return *this;
}

ZipWriter& ZipWriter::Add(std::string name, std::string_view text, ZipMethod method) {
    return Add(std::move(name), std::vector<unsigned char>(text.begin(), text.end()), method);
}

void ZipWriter::WriteTo(const std::filesystem::path& path) const {
    WriteWholeFile(path, Build());
}

std::vector<unsigned char> ZipWriter::Build() const {
    if (members_.empty()) {
        // libzip makes no archive at all without members; the bare end record is one.
        return {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    }
    // libzip builds the archive in memory, so that it reaches the disk as every other file does
    // (WriteWholeFile): under a name of its own first, and under the zip's name only once whole
    // (libzip's own writing to a file would put it in place of a file of that name).
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = buffer ? zip_open_from_source(buffer, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (zip == nullptr) {
        const std::string text =
            std::string("ZipWriter: cannot start an archive: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        if (buffer)
            zip_source_free(buffer);
        throw std::runtime_error(text);
    }
    zip_error_fini(&error);
    // Kept past zip_close, which writes the archive into it.
    zip_source_keep(buffer);
    auto fail = [&](const std::string& what) {
        const std::string text = "ZipWriter: " + what + ": " + zip_strerror(zip);
        zip_discard(zip);
        zip_source_free(buffer);
        throw std::runtime_error(text);
    };
    for (const Member& m : members_) {
        // The members outlive zip_close, which is when libzip reads them.
        zip_source_t* source = zip_source_buffer(zip, m.bytes.data(), m.bytes.size(), 0);
        if (source == nullptr)
            fail("source for " + m.name);
        const zip_int64_t index = zip_file_add(zip, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail("adding " + m.name);
        }
        const auto i = static_cast<zip_uint64_t>(index);
        const zip_int32_t method = m.method == ZipMethod::kStored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(zip, i, method, 0) != 0 ||
            zip_file_set_mtime(zip, i, kFixedDate, 0) != 0)
            fail("setting up " + m.name);
    }
    if (zip_close(zip) != 0)
        fail("building the archive");
    std::vector<unsigned char> bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    bool read =
        zip_source_stat(buffer, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && zip_source_open(buffer) == 0;
    if (read) {
        bytes.resize(stat.size);
        read = zip_source_read(buffer, bytes.data(), bytes.size()) == static_cast<zip_int64_t>(bytes.size());
        zip_source_close(buffer);
    }
    const std::string why = read ? std::string() : zip_error_strerror(zip_source_error(buffer));
    zip_source_free(buffer);
    if (!read)
        throw std::runtime_error("ZipWriter: reading the archive back: " + why);
    return bytes;
}

void DamageZipEndRecord(const std::filesystem::path& path) {
    std::vector<unsigned char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string signature = "PK\x05\x06";
    const auto end = std::find_end(bytes.begin(), bytes.end(), signature.begin(), signature.end());
    if (end == bytes.end())
        throw std::runtime_error("no end record in " + path.string());
    *end = 'X';
    WriteWholeFile(path, bytes);
}

void DamageZipMemberData(const std::filesystem::path& path, const std::string& member) {
    std::vector<unsigned char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto word = [&](std::size_t at) {
        return std::size_t{bytes[at]} | std::size_t{bytes[at + 1]} << 8;
    };
    // The local headers, one after the other from the start (the writer knows each size, so no
    // data descriptor follows the data).
    for (std::size_t at = 0; at + 30 <= bytes.size() && std::memcmp(&bytes[at], "PK\x03\x04", 4) == 0;) {
        const std::size_t packed = word(at + 18) | word(at + 20) << 16;
        const std::size_t name = word(at + 26);
        const std::size_t data = at + 30 + name + word(at + 28);
        if (data + packed > bytes.size())
            break;
        if (packed > 0 &&
            std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at + 30),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + 30 + name)) == member) {
            bytes[data + packed / 2] ^= 0xFF;
            WriteWholeFile(path, bytes);
            return;
        }
        at = data + packed;
    }
    throw std::runtime_error("no data of " + member + " in " + path.string());
}

} // namespace testsupport
