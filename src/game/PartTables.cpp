/*
 * Answers what fits, costs and shows what from constant tables and small switches, with a fallback
 * for kinds outside them. The lookups build on one another: an engine type gives its transmission
 * and manifold kinds, a manifold kind gives its carburettor kinds, and the stock pickers draw one
 * from such a list. The part factories put the same prices, vendors and pictures into new parts.
 * The state shared by callers is a pair of random engines, seeded together from one value.
 */
#include "game/PartTables.h"

#include <algorithm>
#include <mutex>

#include "garage/EngineBayPictures.h"

namespace {

// Remainder in 0..n-1 whatever the sign, so codes from files never index below a table.
int PosMod(int value, int n) {
    // The remainder takes the sign of the value: -4 % 3 is -1, which becomes 2.
    int r = value % n;
    return r < 0 ? r + n : r;
}

template <typename T, std::size_t N> bool InTable(const std::array<T, N>&, int index) {
    return index >= 0 && index < static_cast<int>(N);
}

// Needs n of at least 1, since the distribution may not have its upper bound below its lower one;
// PickFrom tests for an empty list first for this reason.
int Draw(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(GetRandomEngine());
}

// A uniform pick from a list, or the fallback for an empty one.
int PickFrom(const std::vector<int>& list, int fallback) {
    if (list.empty()) {
        return fallback;
    }
    return list[static_cast<std::size_t>(Draw(static_cast<int>(list.size())))];
}

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

struct TransmissionRow {
    int vendor;
    int price;
    int picture;
};

// Indexed by kind. The picture differs from the kind in the last four rows: kinds 9 to 11 show 10
// to 12, and kind 12 shows 9.
constexpr std::array<TransmissionRow, 13> kTransmissions = {{
    {kMakerGm, 130, 0},
    {kMakerFord, 120, 1},
    {kMakerChrysler, 125, 2},
    {kMakerGm, 175, 3},
    {kMakerFord, 160, 4},
    {kMakerChrysler, 170, 5},
    {kMakerGm, 250, 6},
    {kMakerFord, 260, 7},
    {kMakerChrysler, 245, 8},
    {kMakerGm, 400, 10},
    {kMakerFord, 405, 11},
    {kMakerChrysler, 410, 12},
    {kMakerAny, 275, 9},
}};

struct ManifoldRow {
    int slots;
    int price;
};

// Indexed by row, not by kind: go through ManifoldTableIndex, which swaps 2 and 3 and keeps the
// index within the nine rows.
constexpr std::array<ManifoldRow, 9> kManifoldRows = {{
    {1, 20},
    {1, 25},
    {3, 35},
    {2, 35},
    {2, 60},
    {1, 0},
    {2, 0},
    {0, 0},
    {0, 0},
}};

constexpr std::array<int, 3> kCarburetorPictures = {325, 326, 327};
constexpr std::array<int, 3> kCarburetorPrices = {25, 40, 60};

// Engine types come in threes, Chrysler 0-2, GM 3-5 and Ford 6-8, and each three begins with the
// V6.
bool IsV6(int engineType) {
    return engineType == 0 || engineType == 3 || engineType == 6;
}

struct BodyMaker {
    int body;
    int maker;
};

// Covers the 25 pictures of kGame1BodyPictures and also 272, for which CarIndexOfBody gives -1.
constexpr std::array<BodyMaker, 26> kBodyMakers = {{
    {179, kMakerGm},       {183, kMakerGm},       {187, kMakerGm},       {191, kMakerGm},
    {194, kMakerGm},       {197, kMakerGm},       {200, kMakerChrysler}, {204, kMakerFord},
    {206, kMakerChrysler}, {210, kMakerChrysler}, {214, kMakerFord},     {216, kMakerFord},
    {220, kMakerFord},     {224, kMakerFord},     {228, kMakerFord},     {232, kMakerFord},
    {236, kMakerGm},       {240, kMakerGm},       {244, kMakerGm},       {248, kMakerGm},
    {252, kMakerGm},       {256, kMakerFord},     {260, kMakerChrysler}, {264, kMakerChrysler},
    {268, kMakerGm},       {272, kMakerGm},
}};

} // namespace

namespace {

// The sound stream is seeded from the game's seed, never drawn from the game's engine: songs
// end when the sound device says so, and a draw at such a moment would shift every later
// choice of the game.
constexpr std::uint32_t kSoundStreamSalt = 0x9E3779B9u;

std::mt19937& SoundStream() {
    static std::mt19937 engine;
    return engine;
}

std::mt19937& SharedEngine() {
    static std::once_flag once;
    static std::mt19937 engine;
    // One value from the random device seeds both streams. Threads that arrive together wait here
    // until the seeding is done.
    std::call_once(once, [] {
        const std::uint32_t seed = std::random_device{}();
        engine.seed(seed);
        SoundStream().seed(seed ^ kSoundStreamSalt);
    });
    return engine;
}

} // namespace

std::mt19937& GetRandomEngine() {
    return SharedEngine();
}

std::mt19937& GetSoundRandomEngine() {
    // Called for its side effect: the first call seeds the sound stream, which would otherwise
    // start from the generator's fixed default seed.
    SharedEngine();
    return SoundStream();
}

void SeedRandomEngine(std::uint32_t seed) {
    // SharedEngine gets its one-time random seeding over with before this seed is set, so a later
    // first use cannot overwrite the fixed seed.
    SharedEngine().seed(seed);
    SoundStream().seed(seed ^ kSoundStreamSalt);
}

// ---- Transmissions ----

int TransmissionVendor(int kind) {
    if (InTable(kTransmissions, kind)) {
        return kTransmissions[static_cast<std::size_t>(kind)].vendor;
    }
    // Follows the GM, Ford, Chrysler order in which the table's first twelve rows repeat: kind 13
    // leaves 1 and is Ford, kind -1 leaves 2 and is Chrysler.
    constexpr std::array<int, 3> kByRemainder = {kMakerGm, kMakerFord, kMakerChrysler};
    return kByRemainder[static_cast<std::size_t>(PosMod(kind, 3))];
}

int TransmissionPrice(int kind) {
    return InTable(kTransmissions, kind) ? kTransmissions[static_cast<std::size_t>(kind)].price : 0;
}

int TransmissionPictureId(int kind) {
    return InTable(kTransmissions, kind) ? kTransmissions[static_cast<std::size_t>(kind)].picture : 0;
}

std::vector<int> TransmissionKindsFor(int engineType) {
    // Each list holds the four kinds whose table vendor is the engine's maker, from cheapest to
    // dearest. An unknown engine gets kind 12, whose vendor is kMakerAny.
    if (engineType >= 0 && engineType <= 2) {
        return {2, 5, 8, 11};
    }
    if (engineType >= 3 && engineType <= 5) {
        return {0, 3, 6, 9};
    }
    if (engineType >= 6 && engineType <= 8) {
        return {1, 4, 7, 10};
    }
    return {12};
}

bool IsTransmissionKindOffered(int kind, int engineType) {
    return Contains(TransmissionKindsFor(engineType), kind);
}

int StockTransmissionFor(int engineType) {
    return PickFrom(TransmissionKindsFor(engineType), 12);
}

// ---- Manifolds ----

int ManifoldTableIndex(int kind) {
    // Kind 3 reads row 2, with three slots at a price of 35, and kind 2 reads row 3, with two
    // slots. Anything outside 0 to 8 falls to row 0.
    if (kind == 2) {
        return 3;
    }
    if (kind == 3) {
        return 2;
    }
    return kind >= 1 && kind <= 8 ? kind : 0;
}

int ManifoldTypeFromSpecClass(int row) {
    // The same exchange of 2 and 3 undoes itself.
    return ManifoldTableIndex(row);
}

int CarburetorSlotsForManifold(int kind) {
    return kManifoldRows[static_cast<std::size_t>(ManifoldTableIndex(kind))].slots;
}

int ManifoldPrice(int kind) {
    return kManifoldRows[static_cast<std::size_t>(ManifoldTableIndex(kind))].price;
}

std::vector<int> ManifoldKindsFor(int engineType) {
    // Kind 3 goes to V6 engines only. An unknown engine type does not count as a V6 and so gets
    // the longer list.
    if (IsV6(engineType)) {
        return {0, 3};
    }
    return {0, 1, 2, 4, 5, 6, 7, 8};
}

bool IsManifoldKindOffered(int kind, int engineType) {
    return Contains(ManifoldKindsFor(engineType), kind);
}

std::vector<int> BasicManifoldKindsFor(int engineType) {
    // Both lists are subsets of what ManifoldKindsFor returns for the same engine, so a basic kind
    // also passes IsManifoldKindOffered. Keep it so when changing either.
    if (IsV6(engineType)) {
        return {0};
    }
    return {1, 2};
}

bool IsBasicManifoldKind(int kind, int engineType) {
    return Contains(BasicManifoldKindsFor(engineType), kind);
}

int StockManifoldFor(int engineType) {
    return PickFrom(ManifoldKindsFor(engineType), 0);
}

// ---- Carburettors ----

int CarburetorPictureId(int kind) {
    // Any other kind shows the first carburettor, as the bay draws it.
    return InTable(kCarburetorPictures, kind) ? kCarburetorPictures[static_cast<std::size_t>(kind)] : 325;
}

int CarburetorPrice(int kind) {
    return InTable(kCarburetorPrices, kind) ? kCarburetorPrices[static_cast<std::size_t>(kind)] : 0;
}

std::vector<int> CarburetorKindsFor(int manifoldKind) {
    switch (manifoldKind) {
    case 0:
    case 3:
        return {0};
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
        return {1, 2};
    // Kinds 7 and 8 have no carburettor slots in kManifoldRows, so nothing is offered; unknown
    // kinds end here too. StockCarburetorFor then falls back to kind 0.
    default:
        return {};
    }
}

bool IsCarburetorKindOffered(int kind, int manifoldKind) {
    return Contains(CarburetorKindsFor(manifoldKind), kind);
}

int StockCarburetorFor(int manifoldKind) {
    return PickFrom(CarburetorKindsFor(manifoldKind), 0);
}

// ---- Tires ----

int TirePictureId(int kind) {
    if (kind == 1) {
        return 321;
    }
    if (kind == 2) {
        return 322;
    }
    // Kind 0 and unknown kinds share this picture, though TirePrice tells them apart with 50
    // against 0.
    return 323;
}

int TirePrice(int kind) {
    switch (kind) {
    case 0:
        return 50;
    case 1:
        return 80;
    case 2:
        return 150;
    default:
        return 0;
    }
}

// ---- Engines ----

int StockEnginePrice(int type) {
    switch (type) {
    case 0:
    case 3:
    case 6:
        return 100;
    case 1:
        return 360;
    case 2:
        return 525;
    case 4:
        return 350;
    case 5:
        return 500;
    case 7:
        return 340;
    case 8:
        return 475;
    default:
        return 0;
    }
}

int DefaultEngineForMaker(int maker) {
    return EngineTypeForClass(maker, 0);
}

int EngineTypeForClass(int maker, int engineClass) {
    // Finds the first type of the maker's three; kMakerCustom and kMakerAny use GM's. Ford with
    // class 5 gives 6 + 2 = 8, as the class is held to 0-2.
    int base = maker == kMakerChrysler ? 0 : maker == kMakerFord ? 6 : 3;
    return base + std::clamp(engineClass, 0, 2);
}

bool IsTopEngine(int type) {
    return PosMod(type, 3) == 2;
}

int StockEngineFor(const CarModel& model) {
    // Entries are equally likely, so an engine listed twice comes up twice as often. A model
    // without a list gets its maker's V6.
    return PickFrom(model.engine_list, DefaultEngineForMaker(model.maker));
}

// ---- Exhaust, muffler, differential ----

std::string MakerName(int vendor) {
    if (vendor == kMakerChrysler) {
        return "Chrysler";
    }
    if (vendor == kMakerFord) {
        return "Ford";
    }
    // kMakerCustom and kMakerAny read as GM too, in line with UnderCarPartPrice, where they pay
    // GM's exhaust price.
    return "GM";
}

int UnderCarPartPrice(int category, int kind, int vendor) {
    switch (category) {
    case kPartExhaust: {
        // The vendor matters only for exhausts: Ford tube headers cost 10 + 45 = 55.
        int price = vendor == kMakerChrysler ? 20 : vendor == kMakerFord ? 10 : 15;
        return kind == 1 ? price + 45 : price;
    }
    case kPartMuffler:
        return kind == 1 ? 15 : 5;
    case kPartDifferential:
        return kind == 1 ? 80 : kind == 2 ? 150 : 50;
    default:
        return 0;
    }
}

std::string UnderCarPartName(int category, const Part& part) {
    switch (category) {
    case kPartExhaust:
        return MakerName(part.vendor) + (part.type == 1 ? " tube headers" : " stock exhaust manifold");
    case kPartMuffler:
        return part.type == 1 ? "Glass Pack Muffler" : "Stock Muffler";
    case kPartDifferential:
        // Kinds other than 1 and 2 count as the 2.78:1 gear, which UnderCarPartPrice sells at 50.
        return part.type == 1   ? "Differential 3.73:1"
               : part.type == 2 ? "Differential 4.11:1"
                                : "Differential 2.78:1";
    default:
        return {};
    }
}

// ---- Car flag byte ----

bool AreBumpersStripped(int flags) {
    // Both low bits must be set; 1 or 2 alone does not count as stripped.
    return (flags & 3) == 3;
}

bool RoofChoppedFromFlags(int flags) {
    return (flags & 4) != 0;
}

int DecalFromFlags(int flags) {
    // The bits above the low four hold the decal plus one: 0x10 gives 0 and 0x30 gives 2. With
    // none of them set the answer is 17.
    return flags > 15 ? flags / 16 - 1 : 17;
}

// ---- Save-file part codes ----

bool SaveCodeToEngine(int code, int& type, int& pictureId) {
    // Codes run by engine class and then GM, Ford, Chrysler, while types run by maker. Code 4 is
    // type 7, the Ford V8 292, with picture 289 + 4 / 3 = 290.
    constexpr std::array<int, 9> kTypes = {3, 6, 0, 4, 7, 1, 5, 8, 2};
    // The decoders own separate ranges, 0-8, 9-21, 22-24, 25-39 and 40-42, so at most one accepts
    // a code. A refused code leaves the outputs as they were.
    if (!InTable(kTypes, code)) {
        return false;
    }
    type = kTypes[static_cast<std::size_t>(code)];
    pictureId = 289 + code / 3;
    return true;
}

bool SaveCodeToTransmission(int code, int& kind) {
    // Listed in picture order: the code minus 9 is the kind's picture number in kTransmissions, so
    // code 18 is kind 12 and code 19 is kind 9.
    constexpr std::array<int, 13> kKinds = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 9, 10, 11};
    if (code < 9 || code > 21) {
        return false;
    }
    kind = kKinds[static_cast<std::size_t>(code - 9)];
    return true;
}

bool SaveCodeToCarburetor(int code, int& kind) {
    if (code < 22 || code > 24) {
        return false;
    }
    kind = code - 22;
    return true;
}

bool SaveCodeToManifold(int code, int& kind) {
    // Three codes in a row mean the same manifold, in row order with 2 and 3 exchanged: code 33
    // gives (33 - 25) / 3 = 2 and so kind 3.
    constexpr std::array<int, 5> kKinds = {0, 1, 3, 2, 4};
    if (code < 25 || code > 39) {
        return false;
    }
    kind = kKinds[static_cast<std::size_t>((code - 25) / 3)];
    return true;
}

bool SaveCodeToTires(int code, int& kind) {
    if (code < 40 || code > 42) {
        return false;
    }
    kind = code - 40;
    return true;
}

// ---- Game 1's body pictures ----

int CarIndexOfBody(int body) {
    auto it = std::find(kGame1BodyPictures.begin(), kGame1BodyPictures.end(), body);
    return it == kGame1BodyPictures.end() ? -1 : static_cast<int>(it - kGame1BodyPictures.begin());
}

int MakerOfBody(int modelNumber) {
    for (const BodyMaker& row : kBodyMakers) {
        if (row.body == modelNumber) {
            return row.maker;
        }
    }
    // An unlisted body gets the maker that PartFitsMake lets every part fit.
    return kMakerAny;
}

bool HasChoppedBodyPicture(int body) {
    // Only the exceptions are listed, so a number that is no body picture answers true as well.
    return body != 191 && body != 194 && body != 197 && body != 272;
}

bool HasBumperOverlayPictures(int body) {
    return body != 204 && body != 214 && body != 272;
}

int FirstOverlayPicture(int body) {
    // A chopped picture sits right after its body and pushes the overlays back by one: body 179
    // has them from 181, body 191 from 192.
    return HasChoppedBodyPicture(body) ? body + 2 : body + 1;
}

int FirstBumperOverlayPicture(int body) {
    return FirstOverlayPicture(body);
}

int SecondBumperOverlayPicture(int body) {
    return FirstOverlayPicture(body) + 1;
}

void SetSpritesFromBody(CarModel& model, int body) {
    // A fresh model supplies the values for pictures this body lacks, so nothing of an earlier
    // body stays behind in the model.
    const CarModel empty;
    model.body_sprite = body;
    model.chopped_body_sprite = HasChoppedBodyPicture(body) ? body + 1 : empty.chopped_body_sprite;
    model.air_scoop_sprite = empty.air_scoop_sprite;
    model.rear_bumper_sprite = empty.rear_bumper_sprite;
    model.front_bumper_sprite = empty.front_bumper_sprite;
    if (HasBumperOverlayPictures(body)) {
        // The rear bumper comes first and the front one next: for body 179 these are 181 and 182.
        int first = FirstBumperOverlayPicture(body);
        int second = SecondBumperOverlayPicture(body);
        if (first > 0) {
            model.rear_bumper_sprite = first;
        }
        if (second > 0) {
            model.front_bumper_sprite = second;
        }
    }
}

// ---- Part factories ----

Part MakeTransmissionPart(int kind) {
    return Part(0, TransmissionPrice(kind), TransmissionVendor(kind), TransmissionPictureId(kind), kind);
}

// The manifold table has no maker column, so the caller names the vendor.
Part MakeManifoldPart(int kind, int vendor) {
    return Part(0, ManifoldPrice(kind), vendor, ManifoldPictureId(kind, 5), kind);
}

Part MakeCarburetorPart(int kind) {
    return Part(0, CarburetorPrice(kind), kMakerAny, CarburetorPictureId(kind), kind);
}

EnginePart EnginePartFromPart(const Part& part) {
    // The part's own type is not read: a Ford part becomes type 8 with 320 horsepower whatever its
    // kind, and vendors other than Chrysler and Ford get type 5.
    int type = part.vendor == kMakerChrysler ? 2 : part.vendor == kMakerFord ? 8 : 5;
    return EnginePart(type, part.wear, part.cost, part.vendor, part.picture_id);
}

bool PartFitsMake(int partVendor, int carMaker) {
    auto universal = [](int m) { return m == kMakerCustom || m == kMakerAny; };
    return universal(partVendor) || universal(carMaker) || partVendor == carMaker;
}

int CarburetorSlotOfBayItem(int item) {
    if (item < 3) {
        return -1;
    }
    return item <= 5 ? item - 3 : item - 6;
}

// ---- Wear and value ----

int WearPercent(int wear) {
    // Rounds down, so wear 9999 is 99 percent and only full wear gives 100.
    return std::clamp(wear, 0, kMaxWear) / 100;
}

namespace {

int WearAfter(int wear, int amount) {
    // A negative amount does not undo wear.
    if (amount <= 0) {
        return wear;
    }
    // The sum is made in long long so that it cannot overflow before it is clamped.
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(wear) + amount, 0, kMaxWear));
}

} // namespace

void AddWear(Part& part, int amount) {
    part.wear = WearAfter(part.wear, amount);
}

void AddWear(EnginePart& part, int amount) {
    part.wear = WearAfter(part.wear, amount);
}

int SparePartResaleValue(int category, int value, int wear, int r) {
    // The wide type keeps the products from overflowing. The result is cut down to a multiple of 5
    // at the end, so 324 pays 320.
    long long v = value;
    switch (category) {
    case kPartEngine:
    case kPartTransmission:
        // Nine tenths of the value, less the wear: 500 at wear 2000 gives 500 * 80 * 9 / 1000 =
        // 360.
        v = v * (100 - WearPercent(wear)) * 9 / 1000;
        break;
    case kPartCarburetor:
    case kPartManifold:
        // With r from 0 to 19 this pays 70 to 89 percent; wear plays no part.
        v = v * (r + 70) / 100;
        break;
    case kPartTires:
        v = 0;
        break;
    case kPartExhaust:
    case kPartMuffler:
    case kPartDifferential:
        v = v * 7 / 10;
        break;
    default:
        break;
    }
    // A save may hold a negative cost: the garage then pays nothing rather than charging.
    return v <= 0 ? 0 : static_cast<int>(v / 5 * 5);
}

int RandomizeGame2Tune(int tune, std::mt19937& engine) {
    auto draw = [&engine](int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); };
    // One time in three the tune stays as it is.
    if (draw(3) == 0) {
        return tune;
    }
    if (tune > 0) {
        // The two draws are separate: the first decides whether to change, the second is the new
        // value. The higher the tune, the likelier it stays: 26 is replaced for 100 of 127 draws,
        // 126 for none.
        return tune < draw(127) ? draw(127) : tune;
    }
    if (tune < 0) {
        // The mirror image for negative tunes, with new values from -127 to 0. A tune can
        // therefore reach 0 but not change sign in one step.
        return tune >= -draw(128) ? -draw(128) : tune;
    }
    // From 0 either sign can follow, anywhere from -127 to 126.
    return draw(254) - 127;
}

bool SaveGameMatchesGame(const std::string& saved, GameId game) {
    return (saved.empty() ? std::string("vl1") : saved) == GameIdString(game);
}

int KingSpecIndex(GameId game) {
    return game == kGame2 ? 21 : 25;
}
