/*
 * Reads and writes PNG pictures in memory through libpng. LibpngRead turns the supported forms
 * into 8-bit RGBA and reports failure in its result, while LibpngWrite takes raw samples in a
 * chosen form and throws on failure. In both, libpng calls back into small functions here for
 * bytes and messages, and an error jumps back to the setjmp in ReadInto or WriteFrom. The outer
 * functions own the buffers and the libpng structs, so these are released after a jump too.
 */
#include "support/LibpngPicture.h"

#include "support/PngWriter.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// Serves as both the read pointer and the error pointer of libpng, so it has to outlive the png
// struct.
struct Reading {
    const unsigned char* bytes;
    std::size_t size;
    std::size_t at = 0;
    LibpngPicture* picture;
};

void ReadBytes(png_structp png, png_bytep out, std::size_t length) {
    auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
    // `at` does not pass `size`, so the subtraction cannot wrap, whereas `at + length` could
    // overflow.
    if (reading->size - reading->at < length)
        png_error(png, "Read Error");
    std::memcpy(out, reading->bytes + reading->at, length);
    reading->at += length;
}

// libpng requires that an error handler does not return. The message is copied into the picture
// before the jump, because it may not last beyond it.
void Stop(png_structp png, png_const_charp message) {
    static_cast<Reading*>(png_get_error_ptr(png))->picture->error = message;
    png_longjmp(png, 1);
}

// Returning from here lets libpng carry on, so a picture can be read successfully and still have
// warnings.
void Note(png_structp png, png_const_charp message) {
    static_cast<Reading*>(png_get_error_ptr(png))->picture->warnings.emplace_back(message);
}

// Reads into `picture`; false when libpng stopped. Kept apart from every object with a destructor
// of its own: libpng leaves by a long jump.
bool ReadInto(Reading& reading, png_structp png, png_infop info, std::vector<png_bytep>& rows) {
    // setjmp returns 0 when first called and 1 when Stop jumps back here, possibly from deep
    // inside any call below.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &reading, ReadBytes);
    // Extra chunks that do not change the pixels read this way are passed over unread: libpng
    // would otherwise take as much memory as such a chunk claims, up to 2 GB, before it finds
    // the file too short. The transparency is read.
    static constexpr png_byte kPassedOver[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                              "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
    // A count of 0 sets the default for chunks libpng does not know; the next call names known
    // ones to skip as well.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    // The list holds 17 names of five bytes each, four letters and a NUL, the literal's own NUL
    // closing the last. The count has to change with the list.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kPassedOver, 17);
    png_read_info(png, info);
    // Expands palettes to RGB, small grey samples to eight bits and tRNS to alpha. Together with
    // the next three calls this leaves four bytes a pixel, which the buffer size below relies on.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds opaque alpha where the picture has no alpha of its own.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the transformations to `info`, so they all have to be set before this call.
    png_read_update_info(png, info);
    LibpngPicture& picture = *reading.picture;
    picture.w = static_cast<int>(png_get_image_width(png, info));
    picture.h = static_cast<int>(png_get_image_height(png, info));
    picture.rgba.resize(static_cast<std::size_t>(picture.w) * static_cast<std::size_t>(picture.h) * 4);
    rows.resize(static_cast<std::size_t>(picture.h));
    // The rows point into `rgba`, which must not be resized until the image is read.
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = picture.rgba.data() + y * static_cast<std::size_t>(picture.w) * 4;
    png_read_image(png, rows.data());
    return true;
}

struct Writing {
    std::vector<unsigned char>* out;
};

void WriteBytes(png_structp png, png_bytep data, std::size_t length) {
    auto* writing = static_cast<Writing*>(png_get_io_ptr(png));
    writing->out->insert(writing->out->end(), data, data + length);
}

// The bytes are already in memory. Passing no function instead would make libpng use its default,
// which treats the io pointer as a FILE.
void Flush(png_structp) {}

// Drops the message; LibpngWrite throws a text of its own when WriteFrom returns false.
void WriteStop(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void WriteNote(png_structp, png_const_charp) {}

bool WriteFrom(png_structp png, png_infop info, Writing& writing, int w, int h, PngForm form,
               std::vector<png_color>& colours, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &writing, WriteBytes, Flush);
    // A picture may name colours past its palette, as players' files do.
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), form.depth, form.colour,
                 form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes the chunks that precede the
    // pixels.
    if (form.colour == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    // The rows hold one byte a sample, and libpng packs them: at depth 2 the samples 1, 2, 3, 0
    // become the byte 0x6C.
    if (form.depth < 8)
        png_set_packing(png);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}

// Samples per pixel by PNG colour type: RGB, grey with alpha, RGBA, and one for grey or palette.
int Channels(int colour) {
    switch (colour) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

} // namespace

LibpngPicture LibpngRead(const unsigned char* bytes, std::size_t size) {
    LibpngPicture picture;
    Reading reading{bytes, size, 0, &picture};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, Stop, Note);
    if (!png)
        throw std::runtime_error("LibpngRead: no read struct");
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    picture.read = info && ReadInto(reading, png, info, rows);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    // A failed read may have filled some rows; they are dropped, while the error and warnings stay
    // for the caller.
    if (!picture.read) {
        picture.w = picture.h = 0;
        picture.rgba.clear();
    }
    return picture;
}

std::vector<unsigned char> LibpngWrite(int w, int h, PngForm form, const std::vector<std::uint16_t>& samples,
                                       const std::vector<unsigned char>& palette,
                                       const std::vector<unsigned char>& transparency) {
    const std::size_t perRow = static_cast<std::size_t>(w) * static_cast<std::size_t>(Channels(form.colour));
    if (samples.size() != perRow * static_cast<std::size_t>(h))
        throw std::invalid_argument("LibpngWrite: wrong number of samples");
    // One byte a sample below 16 bits (packed by the writer), two big-endian bytes at 16.
    const std::size_t sampleBytes = form.depth == 16 ? 2 : 1;
    std::vector<unsigned char> pixels(samples.size() * sampleBytes);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (sampleBytes == 2) {
            // Sample 0x1234 becomes the bytes 0x12, 0x34, the order PNG stores.
            pixels[2 * i] = static_cast<unsigned char>(samples[i] >> 8);
            pixels[2 * i + 1] = static_cast<unsigned char>(samples[i]);
        } else {
            pixels[i] = static_cast<unsigned char>(samples[i]);
        }
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + y * perRow * sampleBytes;
    // Three bytes make a colour; an incomplete last one is left out, so 8 bytes give 2 colours.
    std::vector<png_color> colours(palette.size() / 3);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    std::vector<unsigned char> out;
    Writing writing{&out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, WriteStop, WriteNote);
    if (!png)
        throw std::runtime_error("LibpngWrite: no write struct");
    png_infop info = png_create_info_struct(png);
    const bool written = info && WriteFrom(png, info, writing, w, h, form, colours, rows);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!written)
        throw std::runtime_error("LibpngWrite: libpng could not write the picture");
    // The transparency bytes go in as given, without passing through libpng's own handling of
    // tRNS.
    if (!transparency.empty()) {
        // Starts after the 8-byte signature and steps over whole chunks: 12 bytes of length, type
        // and checksum plus the data. IHDR has 13 data bytes, so the next chunk starts at 8 + 25 =
        // 33. Stopping at the first IDAT puts tRNS after any PLTE and before the pixels, as PNG
        // requires.
        std::size_t at = 8;
        while (std::memcmp(&out[at + 4], "IDAT", 4) != 0)
            at += 12 + (std::size_t{out[at]} << 24 | std::size_t{out[at + 1]} << 16 |
                        std::size_t{out[at + 2]} << 8 | out[at + 3]);
        const std::vector<unsigned char> chunk = PngChunk("tRNS", transparency);
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    }
    return out;
}

} // namespace testsupport
