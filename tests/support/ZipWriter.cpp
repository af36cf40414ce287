#include "support/ZipWriter.h"

#include "support/TempDir.h"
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

// The system's reason where libzip has one ("No space left on device"), else libzip's own.
std::string Reason(zip_error_t* error) {
    if (zip_error_system_type(error) == ZIP_ET_SYS)
        return std::strerror(zip_error_code_system(error));
    return zip_error_strerror(error);
}

} // namespace

ZipWriter& ZipWriter::Add(std::string name, std::vector<unsigned char> bytes, ZipMethod method) {
    members_.push_back({std::move(name), std::move(bytes), method});
    return *this;
}

ZipWriter& ZipWriter::Add(std::string name, std::string_view text, ZipMethod method) {
    return Add(std::move(name), std::vector<unsigned char>(text.begin(), text.end()), method);
}

void ZipWriter::WriteTo(const std::filesystem::path& path) const {
    if (members_.empty()) {
        // libzip writes no file at all for an archive without members; write the bare end record.
        const unsigned char end[22] = {'P', 'K', 5, 6};
        WriteWholeFile(path, end);
        return;
    }
    int code = 0;
    zip_t* zip = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (zip == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string why = Reason(&error);
        zip_error_fini(&error);
        throw std::runtime_error(CannotWriteLine(path, why));
    }
    auto fail = [&](const std::string& what) {
        const std::string text = "ZipWriter: " + what + ": " + zip_strerror(zip);
        zip_discard(zip);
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
    // libzip writes the archive under a name of its own and gives it the zip's name only when it
    // is whole: a zip that fails here leaves nothing behind.
    if (zip_close(zip) != 0) {
        const std::string why = Reason(zip_get_error(zip));
        zip_discard(zip);
        throw std::runtime_error(CannotWriteLine(path, why));
    }
}

std::vector<unsigned char> ZipWriter::Build() const {
    TempDir dir("quill-zip");
    const auto path = dir / "archive.zip";
    WriteTo(path);
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
