#pragma once
// The games' data files as the generated game folders carry them: drivers, car specs,
// sprite records, picture layouts, click boxes, bet tables and readable classified ads.
// Every value is made up here.
#include <string>
#include <vector>

namespace testsupport {

inline constexpr int kGeneratedFirstFace = 342; // drivers' faces 342-363
inline constexpr int kGeneratedBodyWidth = 128;
inline constexpr int kGeneratedBodyHeight = 58;
inline constexpr int kGeneratedKingBodyGame2 = 205;

// What the generated files hold, for the tests to compare with.
std::string GeneratedDriverName(int driver);
int GeneratedCarCount(int game); // 25 or 22
int GeneratedCarBody(int game, int car);
int GeneratedCarPrice(int game, int car);
// The maker code of the car spec's maker bits (0 GM, 1 Ford, 2 Chrysler).
int GeneratedMakerBits(int game, int car);
std::string GeneratedAdTitle(int game, int car);
std::string GeneratedAdText(int game, int car);
// Every body picture either game's generated files name (lib.p makes them car-sized).
bool IsGeneratedBodyPicture(int id);

// "VL_Data" (game 1) and "VL2_data" (game 2).
std::vector<unsigned char> MakeAmigaGameData(int game);
// The DOS data files: "HOT_DATA" of game 1 or the SE set (bodies are DOS picture numbers of
// its LIB2, one per car, at most 25), "VL2_DATA" of game 2 (22 bodies, as long as the start asks
// of it: kVl2DosDataBytes).
std::vector<unsigned char> MakeDosGame1Data(const std::vector<int>& bodies);
std::vector<unsigned char> MakeDosGame2Data(const std::vector<int>& bodies);

} // namespace testsupport
