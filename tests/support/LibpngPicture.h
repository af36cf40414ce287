#pragma once
// libpng's own reading of a PNG file, for comparing with what the game shows, and libpng's writer
// for making a picture of any colour type, bit depth and interlacing. libpng is SDL_image's
// decoder: what it gives is what a player's picture is meant to look like.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct LibpngPicture {
    bool read = false;                 // false when libpng stopped on the file
    std::string error;                 // why it stopped
    std::vector<std::string> warnings; // what it said while reading; none for a clean file
    int w = 0, h = 0;
    std::vector<unsigned char> rgba; // every pixel as r, g, b, a
};

// Reads the header chunks and then the rows, as SDL_image does (nothing after the image data),
// each pixel turned into 8-bit RGBA: palettes and transparency applied, low bit depths widened,
// 16-bit samples cut to their high byte. Extra chunks that do not change such pixels (text,
// gamma, colour profiles and the like) are passed over unread, and so not warned about. Nothing
// reaches stderr.
LibpngPicture LibpngRead(const unsigned char* bytes, std::size_t size);

struct PngForm {
    int depth = 8;
    int colour = 2; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
};

// A `w` x `h` picture of `form` written by libpng: `samples` holds every sample of every pixel in
// order (a palette index for a palette picture, which may lie past the palette), each within the
// bit depth; `palette` holds
// r, g, b bytes. `transparency`, when not empty, is the data of a tRNS chunk put in as it stands
// before the image data, whatever it says.
std::vector<unsigned char> LibpngWrite(int w, int h, PngForm form, const std::vector<std::uint16_t>& samples,
                                       const std::vector<unsigned char>& palette = {},
                                       const std::vector<unsigned char>& transparency = {});

} // namespace testsupport
