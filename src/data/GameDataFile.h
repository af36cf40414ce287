#pragma once
// Readers of the games' data files (the car specs, drivers, car pictures, click boxes and
// classified ads) and of the classified ads in the Amiga executables. Amiga files are
// big-endian, DOS files little-endian. A buffer too short for a table gives an empty result.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/BitmapLibrary.h"
#include "data/GameId.h"
#include "data/GameRecords.h"

// Car counts and table offsets of the layouts.
inline constexpr int kGame1CarCount = 25;
inline constexpr int kGame1SpecCount = 26;
inline constexpr int kGame2CarCount = 22;
inline constexpr int kDriverCount = 22;
inline constexpr std::size_t kGame1AdsOffset = 2132;
inline constexpr std::size_t kGame2AdsOffset = 2268;
inline constexpr std::size_t kDosAdsOffset = 1904;
inline constexpr std::size_t kMaxDriverName = 32;
// Game 2's DOS data file: the opponents' DOS pictures are read from bytes up to here.
inline constexpr std::size_t kVl2DosDataBytes = 2330;
// The start of game 2's DOS data file that holds its cars' records (ReadVl2CarRecords).
inline constexpr std::size_t kVl2DosCarRecordBytes = 1760;

// Car specs: game 1 as stored, game 2 and the DOS files converted to game 1's form.
std::vector<VlCarSpecEntry> ReadCarSpecs(std::span<const unsigned char> data);
std::vector<VlCarSpecEntry> ReadVl2CarSpecs(std::span<const unsigned char> data);
std::vector<VlCarSpecEntry> ReadPackedCarSpecs(std::span<const unsigned char> data);

// Why the DOS art's readers would take nothing from a DOS data file of `game`'s form (the SE
// set's is game 1's): the records and the ads they need do not fit its bytes. A phrase that
// follows "is left out: " ("it is too short for the cars' records (100 bytes, 1904 needed)");
// empty when they take it.
std::string DosCarDataShortfall(std::span<const unsigned char> data, GameId game);

// Why an Amiga data file of `game` gives its game's car set no car, as the set's readers take it
// beside a lib.p of `pictures` pictures: its records or its ads do not fit its bytes, or no car
// it names has its body picture in lib.p. A phrase that follows "cannot be used: " ("it is too
// short for the cars' ads (2000 bytes, 2132 needed)"); empty when a car is had from it.
std::string AmigaCarDataUnusable(std::span<const unsigned char> data, GameId game, std::size_t pictures);

// The picture numbers an Amiga data file of `game` gives outside a lib.p of `pictures` pictures,
// where the game looks them up: the drivers' faces and, with `carParts`, the chopped body, air
// scoop and bumper pictures of the cars its set keeps (a model named, its body in lib.p; a body
// outside is told by the car set). With `carParts` also those inside that lib.p holds as another
// kind: the faces, and the bodies and parts of the cars kept. "None" (a stored 0) is no number.
struct DataFilePicturesOutside {
    std::vector<int> numbers; // each number outside once, in the order found
    int drivers = 0;          // drivers whose face lies outside
    int driversRead = 0;
    int firstDriver = -1, firstFace = -1;
    // Faces lib.p holds as another kind than the plain one the diner asks for (Amiga art only):
    // each number once in `wrongKind`.
    std::vector<int> wrongKind;
    int facesOfWrongKind = 0;
    int firstWrongDriver = -1, firstWrongFace = -1;
    // Not a picture, but told with them: drivers whose name pointer leads outside the file play
    // with no name.
    int names = 0;
    int namesRead = 0;
    int firstName = -1;
    int cars = 0; // cars kept that name a part picture outside
    int carsKept = 0;
    int firstCar = -1, firstPart = -1;
    // Cars kept that name a body or part picture lib.p holds as another kind than the plain one
    // the cars are drawn as (Amiga art only): those numbers join `wrongKind`.
    int carsOfWrongKind = 0;
    int firstWrongCar = -1, firstWrongPart = -1;
    bool bodyOfWrongKind = false;
    int carsLosingPictures = 0; // cars that lose a picture for either cause
    bool Any() const {
        return drivers > 0 || facesOfWrongKind > 0 || names > 0 || cars > 0 || carsOfWrongKind > 0;
    }
    // What follows "is left out: ": "6 of its 22 drivers name a face picture outside the
    // 391-picture lib.p (the first: driver 0, picture 65534)", and the cars' likewise.
    std::string Reason(std::size_t pictures) const;
    // What follows "no ", one phrase per kind of record lost: "faces of 6 drivers", "chopped
    // body, air scoop or bumper pictures of 2 cars".
    std::vector<std::string> Losses() const;
};
DataFilePicturesOutside FindDataFilePicturesOutside(std::span<const unsigned char> data, GameId game,
                                                    std::size_t pictures, bool carParts);

std::vector<VlDriverData> ReadDriverData(std::span<const unsigned char> data);
std::vector<std::string> ReadDriverNames(std::span<const unsigned char> data);
std::vector<std::string> ReadVl2DriverNames(std::span<const unsigned char> data);

std::vector<CarSpriteRefs> ReadCarSpriteRefs(std::span<const unsigned char> data, GameId game);
std::vector<CarSpriteRefs> ReadExtraSpriteRefs(std::span<const unsigned char> data);
std::vector<CarSpriteRefs> ReadVl2ExtraSpriteRefs(std::span<const unsigned char> data);
// A DOS sprite word: picture + 1000, 0 for none.
int SpriteIdOf(unsigned word);

// Layout, click boxes and ads. Game 1's readers give all cars or none (an unreadable ad
// fails the file); game 2's leave an unreadable ad empty.
std::vector<CarMetadata_t> ReadCarMetadata(std::span<const unsigned char> data);
std::vector<CarMetadata_t> ReadVl2CarMetadata(std::span<const unsigned char> data);
std::vector<CarMetadata_t> ReadCarRecords(std::span<const unsigned char> data);
std::vector<CarMetadata_t> ReadVl2CarRecords(std::span<const unsigned char> data);

// The newspaper's parts ads in the Amiga executable (40 for game 1, 64 for game 2), all or none.
std::vector<ClassifiedAd> ReadClassifiedAds(std::span<const unsigned char> exe, GameId game);

// One ad at pos: a title, then lines up to an empty line, a line with "$" or lineLimit lines
// (no limit when lineLimit <= 0). On success pos is moved past the ad.
bool ReadClassifiedAd(std::span<const unsigned char> data, std::size_t& pos, int lineLimit, ClassifiedAd& ad);
void FreeClassifiedAd(ClassifiedAd& ad);
// Two backquotes become one space; a leading "+" goes.
std::string UnescapeAdText(const std::string& text);

// The NUL-terminated strings of data[begin, end), in order.
std::vector<std::string> ReadCStringList(std::span<const unsigned char> data, std::size_t begin,
                                         std::size_t end);

// Writing game 1's data file back: throws std::runtime_error with the reason.
void CheckCarMetadataSize(std::size_t size);
// Where the 25 ads that start at 2132 end.
std::size_t FindClassifiedsEnd(std::span<const unsigned char> data);
void CheckByteRange(int value, const std::string& name, int car);
// A copy of the data file with the layouts, click boxes, gas cap and rear window positions and
// the ads of 25 cars replaced.
std::vector<unsigned char> WriteCarMetadata(std::span<const unsigned char> data,
                                            const std::vector<CarMetadata_t>& records);

// Whole files from a path; a file that can't be opened or read is reported on the error stream.
std::vector<CarMetadata_t> LoadCarMetadataFile(const std::string& path);
BitmapLibrary LoadLibPFile(const std::string& path);
std::vector<unsigned char> LoadLibPPicture(const std::string& path, int index);
