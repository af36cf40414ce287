#pragma once
// One opponent of the roster: a name, a face, a driver record and a car.
#include <cstdint>
#include <memory>
#include <string>

class Car;

struct Opponent {
    std::string name;
    std::int32_t model_id = 0;
    std::int32_t face = 0;          // picture id 342 to 363
    std::int32_t driver_index = -1; // into the roster's driver tables, -1 none
    std::int32_t car_set = 0;
    std::string custom_face_path; // a picture of the game folder's "drivers", empty none
    std::shared_ptr<Car> car;
};
