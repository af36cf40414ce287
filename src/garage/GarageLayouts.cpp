// The four zone layouts of the garage. The car's own zones (bumpers, roof, transmission,
// engine) start empty and follow the car on screen.
#include "garage/GarageLayouts.h"

namespace {

// The content is TOML, so the line with # is a comment inside the data. Each [[zones]] entry adds
// one zone, with rect as x, y, width and height: tires at [136, 157, 26, 29] covers x 136 to 161
// and y 157 to 185. Prices in the texts, such as the $20 of the paint job, are plain characters
// and don't follow a price constant. The raw string ends at the first closing parenthesis followed
// by a quote, so no text may contain that pair.
constexpr std::string_view kGame1Amiga = R"(# Game 1, Amiga art
[[zones]]
id = "drink"
text = "Wanna drink ?"
rect = [0, 161, 15, 25]
[[zones]]
id = "newspaper"
text = "Check out the newspaper"
rect = [15, 158, 44, 25]
[[zones]]
id = "tires"
text = "Change tires"
rect = [136, 157, 26, 29]
[[zones]]
id = "paint_job"
text = "New paint job - $20"
rect = [228, 160, 33, 24]
[[zones]]
id = "gas_can"
text = "Wanna tank ?"
rect = [288, 161, 23, 26]
[[zones]]
id = "car_info"
text = "Car info"
rect = [290, 107, 27, 14]
[[zones]]
id = "calendar"
text = "Calendar"
rect = [299, 56, 16, 45]
[[zones]]
id = "music"
text = "Squelsh it !"
rect = [259, 61, 25, 12]
[[zones]]
id = "stickers"
text = "Stickers - $5"
rect = [216, 63, 17, 10]
[[zones]]
id = "sell_parts"
text = "Sell parts"
rect = [203, 79, 17, 19]
[[zones]]
id = "menu"
text = "Time to quit"
rect = [156, 65, 33, 14]
[[zones]]
id = "select_car"
text = "Cars"
rect = [69, 41, 200, 16]
[[zones]]
id = "goto_diner"
text = "Hit the street"
rect = [0, 42, 40, 62]
[[zones]]
id = "rear_bumper"
text = "Rear bumper"
rect = [0, 0, 0, 0]
[[zones]]
id = "front_bumper"
text = "Front bumper"
rect = [0, 0, 0, 0]
[[zones]]
id = "roof"
text = "Roof"
rect = [0, 0, 0, 0]
[[zones]]
id = "transmission"
text = "Transmission"
rect = [0, 0, 0, 0]
[[zones]]
id = "engine"
text = "Pop the hood"
rect = [0, 0, 0, 0]
)";

// Same ids, texts and order as the Amiga layout of game 1; only the rectangles differ, to suit the
// DOS picture. The sell_parts zone, for example, starts at x 97 here and at x 203 there. A zone
// added or renamed in one of the two has to be changed in the other as well, or the garage would
// offer different zones depending on the art.
constexpr std::string_view kGame1Dos = R"(# Game 1, DOS art
[[zones]]
id = "drink"
text = "Wanna drink ?"
rect = [3, 159, 10, 27]
[[zones]]
id = "newspaper"
text = "Check out the newspaper"
rect = [14, 154, 35, 24]
[[zones]]
id = "tires"
text = "Change tires"
rect = [134, 154, 27, 32]
[[zones]]
id = "paint_job"
text = "New paint job - $20"
rect = [224, 158, 36, 24]
[[zones]]
id = "gas_can"
text = "Wanna tank ?"
rect = [284, 159, 28, 29]
[[zones]]
id = "car_info"
text = "Car info"
rect = [253, 92, 30, 8]
[[zones]]
id = "calendar"
text = "Calendar"
rect = [296, 31, 22, 60]
[[zones]]
id = "music"
text = "Squelsh it !"
rect = [255, 49, 30, 12]
[[zones]]
id = "stickers"
text = "Stickers - $5"
rect = [214, 52, 20, 9]
[[zones]]
id = "sell_parts"
text = "Sell parts"
rect = [97, 69, 21, 19]
[[zones]]
id = "menu"
text = "Time to quit"
rect = [156, 52, 28, 22]
[[zones]]
id = "select_car"
text = "Cars"
rect = [69, 33, 200, 14]
[[zones]]
id = "goto_diner"
text = "Hit the street"
rect = [0, 28, 39, 100]
[[zones]]
id = "rear_bumper"
text = "Rear bumper"
rect = [0, 0, 0, 0]
[[zones]]
id = "front_bumper"
text = "Front bumper"
rect = [0, 0, 0, 0]
[[zones]]
id = "roof"
text = "Roof"
rect = [0, 0, 0, 0]
[[zones]]
id = "transmission"
text = "Transmission"
rect = [0, 0, 0, 0]
[[zones]]
id = "engine"
text = "Pop the hood"
rect = [0, 0, 0, 0]
)";

// Game 2 has no drink and stickers zones and has under_car and grudge_night instead, so code that
// looks a zone up by id can't count on finding it in both games. Roof and transmission also carry
// other texts than in game 1. The $30 in the grudge_night text is written out here, apart from the
// fee constant that GrudgeNightRefusal checks.
constexpr std::string_view kGame2Amiga = R"(# Game 2, Amiga art
[[zones]]
id = "goto_diner"
text = "Hit the street"
rect = [0, 40, 39, 92]
[[zones]]
id = "under_car"
text = "Under the car"
rect = [80, 172, 50, 10]
[[zones]]
id = "newspaper"
text = "Check out the newspaper"
rect = [27, 162, 41, 24]
[[zones]]
id = "select_car"
text = "Cars"
rect = [71, 44, 195, 11]
[[zones]]
id = "tires"
text = "Change tires"
rect = [138, 157, 22, 28]
[[zones]]
id = "menu"
text = "Time to quit"
rect = [155, 63, 27, 14]
[[zones]]
id = "sell_parts"
text = "Sell parts"
rect = [139, 71, 12, 13]
[[zones]]
id = "grudge_night"
text = "Rodada Raraz - entry fee $30"
rect = [192, 63, 27, 19]
[[zones]]
id = "paint_job"
text = "New paint job - $20"
rect = [204, 170, 19, 14]
[[zones]]
id = "music"
text = "Squelsh it !"
rect = [237, 76, 18, 7]
[[zones]]
id = "car_info"
text = "Car info"
rect = [232, 96, 19, 9]
[[zones]]
id = "gas_can"
text = "Wanna tank ?"
rect = [269, 161, 33, 24]
[[zones]]
id = "calendar"
text = "Calendar"
rect = [75, 66, 30, 30]
[[zones]]
id = "rear_bumper"
text = "Rear bumper"
rect = [0, 0, 0, 0]
[[zones]]
id = "front_bumper"
text = "Front bumper"
rect = [0, 0, 0, 0]
[[zones]]
id = "roof"
text = "The roof"
rect = [0, 0, 0, 0]
[[zones]]
id = "transmission"
text = "Change transmission"
rect = [0, 0, 0, 0]
[[zones]]
id = "engine"
text = "Pop the hood"
rect = [0, 0, 0, 0]
)";

// Matches the Amiga layout of game 2 in ids, texts and order, with rectangles for the DOS picture:
// tires is [144, 169, 32, 17] here against [138, 157, 22, 28] there.
constexpr std::string_view kGame2Dos = R"(# Game 2, DOS art
[[zones]]
id = "goto_diner"
text = "Hit the street"
rect = [0, 53, 40, 72]
[[zones]]
id = "under_car"
text = "Under the car"
rect = [80, 172, 56, 11]
[[zones]]
id = "newspaper"
text = "Check out the newspaper"
rect = [4, 162, 35, 23]
[[zones]]
id = "select_car"
text = "Cars"
rect = [72, 43, 195, 12]
[[zones]]
id = "tires"
text = "Change tires"
rect = [144, 169, 32, 17]
[[zones]]
id = "menu"
text = "Time to quit"
rect = [161, 64, 17, 11]
[[zones]]
id = "sell_parts"
text = "Sell parts"
rect = [139, 70, 13, 15]
[[zones]]
id = "grudge_night"
text = "Rodada Raraz - entry fee $30"
rect = [198, 63, 22, 20]
[[zones]]
id = "paint_job"
text = "New paint job - $20"
rect = [208, 170, 12, 18]
[[zones]]
id = "music"
text = "Squelsh it !"
rect = [237, 74, 22, 10]
[[zones]]
id = "car_info"
text = "Car info"
rect = [232, 97, 21, 7]
[[zones]]
id = "gas_can"
text = "Wanna tank ?"
rect = [269, 163, 34, 19]
[[zones]]
id = "calendar"
text = "Calendar"
rect = [76, 65, 29, 31]
[[zones]]
id = "rear_bumper"
text = "Rear bumper"
rect = [0, 0, 0, 0]
[[zones]]
id = "front_bumper"
text = "Front bumper"
rect = [0, 0, 0, 0]
[[zones]]
id = "roof"
text = "The roof"
rect = [0, 0, 0, 0]
[[zones]]
id = "transmission"
text = "Change transmission"
rect = [0, 0, 0, 0]
[[zones]]
id = "engine"
text = "Pop the hood"
rect = [0, 0, 0, 0]
)";

} // namespace

// Picks by game first, then by art; the two flags are independent, so every combination has a
// layout and there is no failure case. The returned view points into static data, so it stays
// valid for the whole run and can be kept without a copy.
std::string_view GarageLayoutText(bool game2, bool dosArt) {
    if (game2)
        return dosArt ? kGame2Dos : kGame2Amiga;
    return dosArt ? kGame1Dos : kGame1Amiga;
}
