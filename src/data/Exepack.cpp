/*
 * Undoes EXEPACK compression of a DOS executable in memory and writes the result as a plain MZ
 * file. Unpack drives the steps: ParseMz splits the header from the load image, the block at
 * e_cs:0 gives the real registers and sizes, the stub is searched for the relocation table,
 * Decompress expands the image and WriteMz puts a new header in front. Sizes read from the file
 * are checked before they are used as ranges, and the first failure ends the run with its text.
 */
#include "data/Exepack.h"

#include <algorithm>

namespace exepack {
namespace {

constexpr uint64_t kPage = 512;
constexpr uint64_t kParagraph = 16;
// Commands are matched with bit 0 masked off, as that bit marks the last one: 0xB1 is a fill that
// ends the stream.
constexpr unsigned char kFill = 0xB0;
constexpr unsigned char kCopy = 0xB2;
constexpr unsigned char kLast = 0x01;
constexpr int kRelocationGroups = 16;

uint16_t U16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void Put16(std::vector<unsigned char>& out, std::size_t at, uint16_t v) {
    out[at] = static_cast<unsigned char>(v & 0xFF);
    out[at + 1] = static_cast<unsigned char>(v >> 8);
}

// The result is false in every case, so a parser can report and return in one statement; a null
// `error` just drops the text.
bool Fail(std::string* error, const char* message) {
    if (error)
        *error = message;
    return false;
}

UnpackResult Failed(std::string message) {
    return UnpackResult{{}, std::move(message)};
}

// Rounds up: 16 bytes are one paragraph, 17 are two.
uint64_t Paragraphs(uint64_t bytes) {
    return (bytes + kParagraph - 1) / kParagraph;
}

} // namespace

// e_cblp counts the bytes used in the last page, and 0 means that page is full. So e_cp = 3 gives
// 1536 bytes with e_cblp = 0, but 2 * 512 + 100 = 1124 with e_cblp = 100.
std::optional<uint64_t> DecodeSize(uint16_t e_cblp, uint16_t e_cp) {
    if (e_cblp == 0)
        return uint64_t{e_cp} * kPage;
    if (e_cp == 0 || e_cblp >= kPage)
        return std::nullopt;
    return (uint64_t{e_cp} - 1) * kPage + e_cblp;
}

// The inverse of DecodeSize: 1124 bytes become (100, 3), and 1536 become (0, 3) because the last
// page is full.
std::optional<std::pair<uint16_t, uint16_t>> EncodeSize(uint64_t size) {
    const uint64_t pages = (size + kPage - 1) / kPage;
    if (pages > 0xFFFF)
        return std::nullopt;
    return std::pair<uint16_t, uint16_t>{static_cast<uint16_t>(size % kPage), static_cast<uint16_t>(pages)};
}

void MzChecksum::Update(std::span<const unsigned char> bytes) {
    std::size_t i = 0;
    // The byte held back from the previous range is the low half of a word whose high half starts
    // this one. An empty range has to leave it waiting.
    if (pending_ && !bytes.empty()) {
        sum_ = (sum_ + (*pending_ | (unsigned{bytes[0]} << 8))) & 0xFFFF;
        pending_.reset();
        i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2)
        sum_ = (sum_ + U16(bytes.data() + i)) & 0xFFFF;
    if (i < bytes.size())
        pending_ = bytes[i];
}

// A byte still pending counts as a word with a zero high half. It is not consumed, so more ranges
// can follow.
uint16_t MzChecksum::Sum() const {
    return static_cast<uint16_t>((sum_ + (pending_ ? *pending_ : 0)) & 0xFFFF);
}

std::optional<MzExe> ParseMz(std::span<const unsigned char> bytes, std::string* error) {
    auto fail = [&](const char* message) -> std::optional<MzExe> {
        Fail(error, message);
        return std::nullopt;
    };
    if (bytes.size() < kMzHeaderBytes)
        return fail("EXE too short for header");
    const unsigned char* h = bytes.data();
    if (U16(h) != kMzMagic)
        return fail("bad EXE magic");
    const std::optional<uint64_t> fileSize = DecodeSize(U16(h + 2), U16(h + 4));
    if (!fileSize)
        return fail("invalid EXE size encoding");
    MzExe exe;
    const uint64_t relocationCount = U16(h + 6);
    const uint64_t headerParagraphs = U16(h + 8);
    exe.e_minalloc = U16(h + 10);
    exe.e_maxalloc = U16(h + 12);
    exe.e_ss = U16(h + 14);
    exe.e_sp = U16(h + 16);
    exe.e_ip = U16(h + 20);
    exe.e_cs = U16(h + 22);
    const uint64_t tableOffset = U16(h + 24);
    exe.e_ovno = U16(h + 26);

    // Tracks where the used part of the header ends, so that a header size too small to cover the
    // relocation table is refused below.
    uint64_t used = kMzHeaderBytes;
    // The table offset is looked at only when there are entries; without them its value does not
    // matter.
    if (relocationCount != 0) {
        if (tableOffset < kMzHeaderBytes)
            return fail("relocation table overlaps header");
        if (bytes.size() < tableOffset)
            return fail("unexpected EOF before relocations");
        const uint64_t tableEnd = tableOffset + 4 * relocationCount;
        if (bytes.size() < tableEnd)
            return fail("unexpected EOF reading relocations");
        exe.relocations.reserve(relocationCount);
        for (uint64_t i = 0; i < relocationCount; ++i) {
            const unsigned char* r = h + tableOffset + 4 * i;
            // An entry in the file holds the offset first and the segment second, the reverse of
            // the field order in Relocation.
            exe.relocations.push_back(Relocation{U16(r + 2), U16(r)});
        }
        used = tableEnd;
    }
    const uint64_t headerSize = headerParagraphs * kParagraph;
    if (headerSize < used)
        return fail("EXE header too short");
    if (headerSize > bytes.size())
        return fail("unexpected EOF before end of header");
    if (headerSize > *fileSize)
        return fail("EXE too short to contain header");
    // The body ends where the header's size fields say, so bytes appended after the program are
    // not taken into it.
    const uint64_t bodySize = *fileSize - headerSize;
    if (bytes.size() - headerSize < bodySize)
        return fail("unexpected EOF reading EXE body");
    exe.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(headerSize),
                    bytes.begin() + static_cast<std::ptrdiff_t>(headerSize + bodySize));
    return exe;
}

bool WriteMz(const MzExe& exe, std::vector<unsigned char>& out, std::string* error) {
    const uint64_t relocations = exe.relocations.size();
    if (relocations > 0xFFFF)
        return Fail(error, "too many relocations");
    // The header is padded to whole pages. 121 relocations fill 28 + 484 = 512 bytes exactly; one
    // more makes the header 1024 bytes.
    const uint64_t headerSize = (kMzHeaderBytes + 4 * relocations + kPage - 1) / kPage * kPage;
    const std::optional<std::pair<uint16_t, uint16_t>> size = EncodeSize(headerSize + exe.body.size());
    if (!size)
        return Fail(error, "EXE size too large to represent");
    std::vector<unsigned char> header(headerSize, 0);
    Put16(header, 0, kMzMagic);
    Put16(header, 2, size->first);
    Put16(header, 4, size->second);
    Put16(header, 6, static_cast<uint16_t>(relocations));
    Put16(header, 8, static_cast<uint16_t>(headerSize / kParagraph));
    Put16(header, 10, exe.e_minalloc);
    Put16(header, 12, exe.e_maxalloc);
    Put16(header, 14, exe.e_ss);
    Put16(header, 16, exe.e_sp);
    Put16(header, 20, exe.e_ip);
    Put16(header, 22, exe.e_cs);
    Put16(header, 24, static_cast<uint16_t>(kMzHeaderBytes));
    Put16(header, 26, exe.e_ovno);
    for (std::size_t i = 0; i < exe.relocations.size(); ++i) {
        Put16(header, kMzHeaderBytes + 4 * i, exe.relocations[i].offset);
        Put16(header, kMzHeaderBytes + 4 * i + 2, exe.relocations[i].segment);
    }
    // The checksum field at 18 is still zero while summing. Storing the complement there makes the
    // words of the finished file add up to 0xFFFF, so any header change has to come before this.
    MzChecksum sum;
    sum.Update(header);
    sum.Update(exe.body);
    Put16(header, 18, static_cast<uint16_t>(~sum.Sum()));
    out = std::move(header);
    out.insert(out.end(), exe.body.begin(), exe.body.end());
    return true;
}

bool ParseHeader(const unsigned char* bytes, std::size_t length, ExepackHeader& header, std::string* error) {
    if (length != 16 && length != 18)
        return Fail(error, "unknown EXEPACK header length");
    ExepackHeader h;
    h.real_IP = U16(bytes);
    h.real_CS = U16(bytes + 2);
    h.mem_start = U16(bytes + 4);
    h.exepack_size = U16(bytes + 6);
    h.real_SP = U16(bytes + 8);
    h.real_SS = U16(bytes + 10);
    h.dest_len = U16(bytes + 12);
    if (length == 18) {
        h.skip_len = U16(bytes + 14);
        h.signature = U16(bytes + 16);
    } else {
        // The short header has no skip_len field. The value 1 stands for no skip, since Unpack
        // subtracts one from it.
        h.skip_len = 1;
        h.signature = U16(bytes + 14);
    }
    if (h.signature != kExepackSignature)
        return Fail(error, "bad EXEPACK signature");
    // Assigned only after the signature matched, so a failed parse leaves the caller's header
    // untouched.
    header = h;
    return true;
}

// Looks for the first match of the exit code and steps over it and the message: 7 + 22 = 29 bytes,
// so a match at 200 puts the table at 229.
std::optional<std::size_t> FindRelocationTable(std::span<const unsigned char> stub) {
    constexpr std::size_t kSkip = sizeof kStubErrorExit + kStubMessageBytes;
    if (stub.size() < kSkip)
        return std::nullopt;
    const auto found =
        std::search(stub.begin(), stub.end(), std::begin(kStubErrorExit), std::end(kStubErrorExit));
    if (found == stub.end())
        return std::nullopt;
    const std::size_t table = static_cast<std::size_t>(found - stub.begin()) + kSkip;
    // A match near the end of the stub can leave too little room for the message.
    if (table > stub.size())
        return std::nullopt;
    return table;
}

bool ReadRelocations(const unsigned char* bytes, std::size_t length, std::vector<Relocation>& out,
                     std::string* error) {
    std::vector<Relocation> relocations;
    uint64_t pos = 0;
    for (int group = 0; group < kRelocationGroups; ++group) {
        // The subtraction cannot wrap, because pos moves forward only over bytes already checked
        // to be there.
        if (length - pos < 2)
            return Fail(error, "EXEPACK relocation table truncated");
        const uint64_t count = U16(bytes + pos);
        pos += 2;
        if ((length - pos) / 2 < count)
            return Fail(error, "EXEPACK relocation table truncated");
        // Group 3 with offset 0x0010 becomes 3000:0010. The highest group, 15, gives 0xF000, which
        // still fits 16 bits.
        for (uint64_t i = 0; i < count; ++i, pos += 2)
            relocations.push_back(Relocation{static_cast<uint16_t>(group * 0x1000), U16(bytes + pos)});
    }
    if (pos != length)
        return Fail(error, "EXEPACK stub/relocs size mismatch");
    out = std::move(relocations);
    return true;
}

// Reads commands downwards from sourceEnd and writes downwards from destEnd in one buffer. Going
// back, a command is its code, a 16-bit length, then a fill byte or the bytes to copy. Bytes below
// the last write stay as they are. For example, 11 22 41 04 00 B1 with both ends at 6 fills four
// bytes with 41 and gives 11 22 41 41 41 41.
bool Decompress(std::vector<unsigned char>& buffer, std::size_t sourceEnd, std::size_t destEnd,
                std::string* error) {
    if (sourceEnd > buffer.size())
        return Fail(error, "EXEPACK read overflow");
    if (buffer.size() < destEnd)
        buffer.resize(destEnd, 0);
    std::size_t src = sourceEnd;
    // Skips the 0xFF padding above the commands, at most 15 bytes, one short of a paragraph. 0xFF
    // is no valid command code, so no command is lost.
    for (int padding = 0; padding < 15 && src > 0 && buffer[src - 1] == 0xFF; ++padding)
        --src;
    std::size_t dst = destEnd;
    for (;;) {
        // Code and length take three bytes, which must be there before src - 3 is used as an
        // index.
        if (src < 3)
            return Fail(error, "EXEPACK read overflow");
        const unsigned char command = buffer[src - 1];
        const std::size_t length = U16(&buffer[src - 3]);
        src -= 3;
        switch (command & 0xFE) {
        case kFill: {
            if (src < 1)
                return Fail(error, "EXEPACK read overflow");
            const unsigned char fill = buffer[--src];
            if (dst < length)
                return Fail(error, "EXEPACK fill overflow");
            dst -= length;
            std::fill_n(buffer.begin() + static_cast<std::ptrdiff_t>(dst), length, fill);
            break;
        }
        case kCopy:
            if (src < length)
                return Fail(error, "EXEPACK read overflow");
            src -= length;
            if (dst < length)
                return Fail(error, "EXEPACK copy overflow");
            dst -= length;
            // Copying from the top down matters when the ranges overlap and the target lies
            // higher: going up would overwrite source bytes not yet read.
            for (std::size_t i = length; i-- > 0;)
                buffer[dst + i] = buffer[src + i];
            break;
        default:
            return Fail(error, "unknown EXEPACK command");
        }
        if (command & kLast) {
            // If the output stopped above sourceEnd, the bytes between would be neither old image
            // nor unpacked data.
            if (sourceEnd < dst)
                return Fail(error, "EXEPACK decompression gap");
            buffer.resize(destEnd);
            return true;
        }
    }
}

UnpackResult Unpack(std::span<const unsigned char> file) {
    std::string error;
    std::optional<MzExe> packed = ParseMz(file, &error);
    if (!packed)
        return Failed(error);
    // Only the table packed behind the stub is carried into the new file, so entries in the outer
    // header would be lost.
    if (!packed->relocations.empty())
        return Failed("relocations before decompression are not supported");
    const std::vector<unsigned char>& body = packed->body;
    // The block starts at e_cs:0 and the stub's entry point comes right after its header, so e_ip
    // doubles as the header's length.
    const uint64_t blockStart = uint64_t{packed->e_cs} * kParagraph;
    const uint64_t headerLength = packed->e_ip;
    if (body.size() < blockStart || body.size() - blockStart < headerLength)
        return Failed("EXEPACK header past end of file");

    ExepackHeader header;
    if (!ParseHeader(body.data() + blockStart, headerLength, header, &error))
        return Failed(error);
    const uint64_t stubStart = blockStart + headerLength;
    const uint64_t stubArea = body.size() - stubStart;
    // The first test keeps the subtraction in the second, and in the stub's span below, from
    // wrapping.
    if (header.exepack_size < headerLength || stubArea < header.exepack_size - headerLength)
        return Failed("EXEPACK block too short");
    const std::span<const unsigned char> stub(body.data() + stubStart, header.exepack_size - headerLength);

    const std::optional<std::size_t> table = FindRelocationTable(stub);
    if (!table)
        return Failed("unknown EXEPACK decompression stub");
    std::vector<Relocation> relocations;
    if (!ReadRelocations(stub.data() + *table, stub.size() - *table, relocations, &error))
        return Failed(error);

    // Zero has to be refused before one is subtracted, or the unsigned skip would become huge.
    if (header.skip_len == 0)
        return Failed("invalid EXEPACK skip_len");
    // The skip comes off both the source end and the output end: skip_len 3 removes 2 * 16 = 32
    // bytes from each.
    const uint64_t skip = (uint64_t{header.skip_len} - 1) * kParagraph;
    const uint64_t destBytes = uint64_t{header.dest_len} * kParagraph;
    if (blockStart < skip || destBytes < skip)
        return Failed("invalid EXEPACK skip_len");

    // Only the part before the block holds packed data. It is copied because decompression
    // overwrites it in place.
    std::vector<unsigned char> image(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(blockStart));
    if (!Decompress(image, blockStart - skip, destBytes - skip, &error))
        return Failed(error);

    // Keeps image plus extra memory at the packed program's total, in paragraphs: 1000 of file
    // image and 600 extra, unpacked to 1500, leave 100. The sum is signed because an image that
    // grew by more than the extra goes below zero, which becomes 0 further down.
    const int64_t minalloc = int64_t{packed->e_minalloc} + static_cast<int64_t>(Paragraphs(body.size())) -
                             static_cast<int64_t>(Paragraphs(image.size()));
    if (minalloc >= 0x10000)
        return Failed("e_minalloc too large");

    MzExe plain;
    plain.e_minalloc = static_cast<uint16_t>(std::max<int64_t>(minalloc, 0));
    plain.e_maxalloc = packed->e_maxalloc;
    plain.e_ovno = packed->e_ovno;
    // Stack and entry point come from the packer's block, since the outer header's e_cs:e_ip leads
    // to the stub.
    plain.e_ss = header.real_SS;
    plain.e_sp = header.real_SP;
    plain.e_ip = header.real_IP;
    plain.e_cs = header.real_CS;
    plain.relocations = std::move(relocations);
    plain.body = std::move(image);
    UnpackResult result;
    if (!WriteMz(plain, result.bytes, &result.error))
        return Failed(result.error);
    return result;
}

} // namespace exepack
