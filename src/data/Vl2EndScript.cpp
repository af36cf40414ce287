/*
 * Decodes an ending script's bytes into rectangles and frames, checking them on the way. The fixed
 * rectangle block comes first because the sprite records after it refer to it by index; sprites
 * gather in one pending frame until a record closes it. Every rejection goes through fail, which
 * empties the script again.
 */
#include "data/Vl2EndScript.h"

#include "data/Counted.h"

#include <string>
#include <utility>

bool ParseVl2EndScript(const std::vector<unsigned char>& bytes, Vl2EndScript& script, std::string* why) {
    script = Vl2EndScript{};
    auto fail = [&script, why](std::string reason) {
        script = Vl2EndScript{};
        if (why)
            *why = std::move(reason);
        return false;
    };
    if (bytes.size() < kVl2EndRectanglesSize)
        return fail("it is cut short (" + Counted(bytes.size(), "byte", "bytes") + ", " +
                    std::to_string(kVl2EndRectanglesSize) + " needed for its rectangles)");
    for (std::size_t r = 0; r < kVl2EndRectangles; ++r) {
        const unsigned char* record = bytes.data() + 6 * r;
        // The source x spans two bytes, high byte first: 1 and 44 give 300. The sixth byte is not
        // used.
        script.rectangles.push_back(
            Vl2EndRect{record[0], record[1], (record[2] << 8) | record[3], record[4]});
    }
    std::size_t at = kVl2EndRectanglesSize;
    Vl2EndFrame frame;
    bool ended = false;
    while (at < bytes.size()) {
        // Tested before the length check, since the mark is a single byte and may be the last one.
        if (bytes[at] == 0xFF) {
            ended = true;
            break;
        }
        if (bytes.size() - at < 4)
            return fail("it is cut short (its script has no end mark)");
        if (bytes[at] >= script.rectangles.size())
            return fail("it is damaged (its script names a picture rectangle it does not hold)");
        frame.sprites.push_back(Vl2EndSprite{bytes[at], bytes[at + 1], bytes[at + 2]});
        if (const int end = bytes[at + 3]; end != 0) {
            frame.endCode = end;
            script.frames.push_back(std::move(frame));
            frame = Vl2EndFrame{};
        }
        at += 4;
    }
    if (!ended)
        return fail("it is cut short (its script has no end mark)");
    if (!frame.sprites.empty())
        return fail("it is damaged (its script ends inside a frame)");
    if (script.frames.empty())
        return fail("it is damaged (its script holds no frame)");
    return true;
}
