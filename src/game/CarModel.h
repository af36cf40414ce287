#pragma once
// One model of the car catalogue. Every car keeps its own copy.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CarModel {
    int hundred = 0;      // 100 for every catalogued model
    int title_number = 0; // the number the ad title starts with
    int price = 0;        // a new stock car's value
    std::string name;     // the ad title
    int maker = 0;        // 0 Chrysler, 1 Ford, 2 GM, 4 from the body picture
    // Picture layout: rear tire x, front tire x, driver x, driver y, chopped roof x, air scoop
    // x and y, rear bumper y, front bumper x and y, decal x and y, tires y, gas overlay x and y.
    std::array<std::uint8_t, 15> sprite_offsets{};
    int body_width = 0;
    int body_height = 0;
    int model_index = 0; // car-set index * 1000 + body picture number
    int car_set = 0;     // index into the car-set table
    // The two leading bytes of the car's sprite record: the cockpit's dashboard and gauge
    // variant, and the game-2 body variant.
    int interior_style = 0;
    int body_style = 0;
    int body_sprite = -1;
    int chopped_body_sprite = -1;
    int air_scoop_sprite = -1;
    int rear_bumper_sprite = -1;
    int front_bumper_sprite = -1;
    // The body, chopped body, air scoop and bumper pictures are numbers of the DOS game's LIB2.
    bool dos = false;
    bool sticker_option_a = true;
    bool sticker_option_b = true;
    bool accepts_stickers = true;
    std::string sticker_text;
    std::vector<int> engine_list; // engine types the model may come with

    bool HasChoppedBody() const { return chopped_body_sprite >= 0; }
    bool HasBumperOverlays() const { return rear_bumper_sprite >= 0 || front_bumper_sprite >= 0; }

    // Models order by their id.
    friend bool operator<(const CarModel& a, const CarModel& b) { return a.model_index < b.model_index; }
};
