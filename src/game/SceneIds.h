#pragma once
#include <cstdint>

// The scenes State::SetScene switches between.
enum SceneId : std::int32_t {
    SCENE_GARAGE = 0,
    SCENE_DINER = 1,
    SCENE_GAS_STATION = 2,
    SCENE_CRUISE = 3,
    SCENE_DRIVING = 4,
    SCENE_NEWSPAPER = 5,
    SCENE_KING_OF_COUNTY = 6,
    SCENE_NAME_ENTRY = 7,
    SCENE_CAR_DEBUG = 8,
    SCENE_SAVE_LOAD = 9,
    SCENE_GAME_OVER = 10,
    SCENE_ENDING = 11,
    SCENE_INTRO = 12,
    SCENE_GRUDGE_NIGHT = 13,
    SCENE_SFX_DEBUG = 14,
};

// The kinds of race a scene can start.
enum RaceType : std::int32_t {
    RACE_DRAG = 0,
    RACE_ROAD = 1,
    RACE_AQUEDUCT = 2,
    RACE_GRUDGE = 3,
};
