#pragma once
// What every car, spare part and scene knows about parts: kinds per category, what an
// engine or manifold takes, prices, pictures, names, the save-file part codes and the makers
// of game 1's body pictures. Kinds come from files and saves, so any int is accepted: a kind
// outside a table takes that table's "any other" answer.
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "data/GameId.h"
#include "game/CarModel.h"
#include "game/Part.h"

// The program's one random engine: every random choice of the game draws from it. Seeded once
// from the random device on first use.
std::mt19937& GetRandomEngine();
// The music's choices (which song next, the fallback song's order), seeded with the same
// seed as the game's engine but a stream of its own, so the moment a song ends never
// changes what the game draws.
std::mt19937& GetSoundRandomEngine();
// Seeds both: with a fixed seed every choice repeats (tests, the script runner).
void SeedRandomEngine(std::uint32_t seed);

// Transmissions, kinds 0-12.
int TransmissionVendor(int kind);
int TransmissionPrice(int kind);
int TransmissionPictureId(int kind);
// The kinds a stock engine type comes with.
std::vector<int> TransmissionKindsFor(int engineType);
bool IsTransmissionKindOffered(int kind, int engineType);
int StockTransmissionFor(int engineType);

// Manifolds, kinds 0-8; the tables are kept by row (kinds 2 and 3 swap places).
int ManifoldTableIndex(int kind);
int ManifoldTypeFromSpecClass(int row);
int CarburetorSlotsForManifold(int kind);
int ManifoldPrice(int kind);
std::vector<int> ManifoldKindsFor(int engineType);
bool IsManifoldKindOffered(int kind, int engineType);
std::vector<int> BasicManifoldKindsFor(int engineType);
bool IsBasicManifoldKind(int kind, int engineType);
int StockManifoldFor(int engineType);

// Carburettors, kinds 0-2.
int CarburetorPictureId(int kind);
int CarburetorPrice(int kind);
std::vector<int> CarburetorKindsFor(int manifoldKind);
bool IsCarburetorKindOffered(int kind, int manifoldKind);
int StockCarburetorFor(int manifoldKind);

// Tires, kinds 0-2.
int TirePictureId(int kind);
int TirePrice(int kind);

// Engines, types 0-8.
int StockEnginePrice(int type);
int DefaultEngineForMaker(int maker);
int EngineTypeForClass(int maker, int engineClass);
bool IsTopEngine(int type);
int StockEngineFor(const CarModel& model);

// Exhaust, muffler and differential.
std::string MakerName(int vendor);
int UnderCarPartPrice(int category, int kind, int vendor);
std::string UnderCarPartName(int category, const Part& part);

// The car flag byte of save records and racer entries.
bool AreBumpersStripped(int flags);
bool RoofChoppedFromFlags(int flags);
int DecalFromFlags(int flags);

// Part codes of the games' own save files; each says whether the code is its own.
bool SaveCodeToEngine(int code, int& type, int& pictureId);
bool SaveCodeToTransmission(int code, int& kind);
bool SaveCodeToCarburetor(int code, int& kind);
bool SaveCodeToManifold(int code, int& kind);
bool SaveCodeToTires(int code, int& kind);

// Game 1's body pictures in car order, and what follows each in lib.p.
inline constexpr std::array<int, 25> kGame1BodyPictures = {179, 183, 187, 191, 194, 197, 200, 204, 206,
                                                           210, 214, 216, 220, 224, 228, 232, 236, 240,
                                                           244, 248, 252, 256, 260, 264, 268};
int CarIndexOfBody(int body);
int MakerOfBody(int modelNumber);
bool HasChoppedBodyPicture(int body);
bool HasBumperOverlayPictures(int body);
int FirstOverlayPicture(int body);
int FirstBumperOverlayPicture(int body);
int SecondBumperOverlayPicture(int body);
// Fills the picture numbers of a model from a game-1 body picture.
void SetSpritesFromBody(CarModel& model, int body);

// New parts (wear 0, no name).
Part MakeTransmissionPart(int kind);
Part MakeManifoldPart(int kind, int vendor);
Part MakeCarburetorPart(int kind);
// The maker's top engine, with the part's wear, cost, vendor and picture.
EnginePart EnginePartFromPart(const Part& part);

bool PartFitsMake(int partVendor, int carMaker);
// Engine-bay items 3-5 and 6-8 are carburettor slots 0-2; below 3 no slot (-1).
int CarburetorSlotOfBayItem(int item);

int WearPercent(int wear);
void AddWear(Part& part, int amount);
void AddWear(EnginePart& part, int amount);

// What the garage pays for a spare part, never below 0; r is a draw 0-19 made by the caller.
int SparePartResaleValue(int category, int value, int wear, int r);

// Game 2's tune drifts a little after every race.
int RandomizeGame2Tune(int tune, std::mt19937& engine);

// Whether a saved game's "game" key names the game (empty counts as game 1).
bool SaveGameMatchesGame(const std::string& saved, GameId game);
// The King's car spec in the merged spec list.
int KingSpecIndex(GameId game);
