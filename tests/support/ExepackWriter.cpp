#include "ExepackWriter.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

struct Segment {
    std::size_t start = 0;
    std::size_t length = 0;
    bool fill = false;
    std::size_t Encoded() const { return fill ? 4 : length + 3; }
};

void Add16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// Forward segments of the image: runs of at least `minRun` equal bytes become fills, the
// bytes between them copies; both at most 0xFFFF long.
std::vector<Segment> Segments(const std::vector<unsigned char>& image, int minRun) {
    std::vector<Segment> out;
    std::size_t i = 0;
    std::size_t literal = 0;
    auto flushLiteral = [&](std::size_t end) {
        while (literal < end) {
            const std::size_t n = std::min<std::size_t>(end - literal, 0xFFFF);
            out.push_back({literal, n, false});
            literal += n;
        }
    };
    while (i < image.size()) {
        std::size_t run = 1;
        while (i + run < image.size() && image[i + run] == image[i])
            ++run;
        if (run >= static_cast<std::size_t>(minRun)) {
            flushLiteral(i);
            for (std::size_t done = 0; done < run;) {
                const std::size_t n = std::min<std::size_t>(run - done, 0xFFFF);
                out.push_back({i + done, n, true});
                done += n;
            }
            i += run;
            literal = i;
        } else {
            i += run;
        }
    }
    flushLiteral(image.size());
    return out;
}

// In-place unpacking writes each segment's output over packed bytes already read only when,
// before every segment, the raw bytes before it are at least as many as their encoding.
bool PacksInPlace(const std::vector<Segment>& segments, std::size_t first) {
    long long slack = 0;
    for (std::size_t k = first; k < segments.size(); ++k) {
        if (slack < 0)
            return false;
        slack += static_cast<long long>(segments[k].length) - static_cast<long long>(segments[k].Encoded());
    }
    return true;
}

} // namespace

std::vector<unsigned char> PaddedBody(const std::vector<unsigned char>& body) {
    std::vector<unsigned char> out = body;
    out.resize((out.size() + 15) / 16 * 16, 0);
    return out;
}

std::vector<exepack::Relocation> NormalisedRelocations(const std::vector<exepack::Relocation>& relocations) {
    std::vector<exepack::Relocation> out;
    for (const exepack::Relocation& r : relocations) {
        const uint32_t linear = uint32_t{r.segment} * 16 + r.offset;
        if (linear >= 0x100000)
            throw std::invalid_argument("PackExe: relocation beyond 1 MiB");
        out.push_back(
            {static_cast<uint16_t>((linear >> 16) * 0x1000), static_cast<uint16_t>(linear & 0xFFFF)});
    }
    // The packed table lists them group by group.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.segment < b.segment; });
    return out;
}

std::vector<unsigned char> PackExe(const exepack::MzExe& exe, const ExepackOptions& options) {
    if (options.headerLength != 16 && options.headerLength != 18)
        throw std::invalid_argument("PackExe: header length must be 16 or 18");
    const std::vector<unsigned char> image = PaddedBody(exe.body);
    const std::vector<Segment> segments = Segments(image, options.minRun);
    std::size_t first = 0;
    while (first < segments.size() && !PacksInPlace(segments, first))
        ++first;
    const std::size_t rawEnd = first < segments.size() ? segments[first].start : image.size();

    // The raw prefix, then each segment: copies as their bytes, fills as their byte, each
    // followed by its length and command; the first packed segment is the last one unpacked.
    std::vector<unsigned char> packed(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(rawEnd));
    if (first == segments.size()) {
        Add16(packed, 0);
        packed.push_back(0xB3);
    }
    for (std::size_t k = first; k < segments.size(); ++k) {
        const Segment& s = segments[k];
        if (s.fill)
            packed.push_back(image[s.start]);
        else
            packed.insert(packed.end(), image.begin() + static_cast<std::ptrdiff_t>(s.start),
                          image.begin() + static_cast<std::ptrdiff_t>(s.start + s.length));
        Add16(packed, static_cast<unsigned>(s.length));
        packed.push_back(static_cast<unsigned char>((s.fill ? 0xB0 : 0xB2) | (k == first ? 1 : 0)));
    }
    while (packed.size() % 16 != 0)
        packed.push_back(0xFF);
    const uint16_t skipLen = options.headerLength == 18 ? options.skipLen : 1;
    if (skipLen == 0)
        throw std::invalid_argument("PackExe: skip_len 0 cannot be unpacked");
    const std::size_t skip = (std::size_t{skipLen} - 1) * 16;
    packed.insert(packed.end(), skip, 0xEE);

    // The stub: a few instructions, the error exit and its message, then the relocations.
    std::vector<unsigned char> stub(24, 0x90);
    // Room made first: growing the 24 bytes in the insert makes GCC 12 warn at -O3 of a copy out
    // of their bounds (-Warray-bounds) that does not happen.
    stub.reserve(24 + sizeof exepack::kStubErrorExit + exepack::kStubMessageBytes);
    stub.insert(stub.end(), std::begin(exepack::kStubErrorExit), std::end(exepack::kStubErrorExit));
    const std::string message = "unpacking went wrong!!";
    static_assert(sizeof("unpacking went wrong!!") - 1 == exepack::kStubMessageBytes);
    stub.insert(stub.end(), message.begin(), message.end());
    const std::vector<exepack::Relocation> relocations = NormalisedRelocations(exe.relocations);
    for (int g = 0; g < 16; ++g) {
        std::vector<uint16_t> offsets;
        for (const exepack::Relocation& r : relocations)
            if (r.segment == g * 0x1000)
                offsets.push_back(r.offset);
        Add16(stub, static_cast<unsigned>(offsets.size()));
        for (uint16_t o : offsets)
            Add16(stub, o);
    }

    const std::size_t destLen = (image.size() + skip) / 16;
    const std::size_t blockSize = static_cast<std::size_t>(options.headerLength) + stub.size();
    if (destLen > 0xFFFF || blockSize > 0xFFFF || packed.size() / 16 > 0xFFFF)
        throw std::invalid_argument("PackExe: executable too large to pack");
    std::vector<unsigned char> header;
    Add16(header, exe.e_ip);
    Add16(header, exe.e_cs);
    Add16(header, 0);
    Add16(header, static_cast<unsigned>(blockSize));
    Add16(header, exe.e_sp);
    Add16(header, exe.e_ss);
    Add16(header, static_cast<unsigned>(destLen));
    if (options.headerLength == 18)
        Add16(header, skipLen);
    Add16(header, exepack::kExepackSignature);

    exepack::MzExe out;
    out.e_minalloc = exe.e_minalloc;
    out.e_maxalloc = exe.e_maxalloc;
    out.e_ovno = exe.e_ovno;
    out.e_cs = static_cast<uint16_t>(packed.size() / 16);
    out.e_ip = static_cast<uint16_t>(options.headerLength);
    out.e_ss = static_cast<uint16_t>(out.e_cs + 16);
    out.e_sp = 0x80;
    out.body = std::move(packed);
    out.body.insert(out.body.end(), header.begin(), header.end());
    out.body.insert(out.body.end(), stub.begin(), stub.end());
    std::vector<unsigned char> file;
    std::string error;
    if (!exepack::WriteMz(out, file, &error))
        throw std::invalid_argument("PackExe: " + error);
    return file;
}

} // namespace testsupport
