/*
 * Builds the opponents for a new game and hands them out one at a time. SetDrivers supplies the
 * driver tables first; Reset then rescans the picture folders, gives every opponent a random model
 * and car, and shuffles the list that NextOpponent walks. The King is kept apart from that list
 * and is built when GetKing is first called after a Reset. Callers receive raw pointers into the
 * roster's own storage, so a pointer to an opponent must not be kept across a Reset.
 */
#include "game/Roster.h"

#include "data/AssetManager.h"
#include "data/GameDataFile.h"
#include "game/Car.h"
#include "game/CarSets.h"
#include "game/PartTables.h"
#include "game/State.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>

namespace {

// Counted from zero, so the King has a row only when the driver tables hold at least 22 records.
constexpr int kKingDriver = 21;
constexpr int kFirstFace = 342;
constexpr int kEricaFace = 363;
// The King's models: game 1's body 197, game 2's body 205 of game 2's own car set.
constexpr int kGame1KingModel = 197;
constexpr int kGame2KingBody = 205;
// His own body pictures, in place of the model's.
constexpr int kGame1KingBodySprite = 272;
constexpr int kGame2KingBodySprite = 263;
// In the DOS game-1 data file the King's picture layout (rear tire x, front tire x, driver
// x and y) follows the 25 cars' layouts.
constexpr std::size_t kGame1DosKingLayout = 1216;

// Game 1's bodies, the opponents' cars when no car set names a model.
constexpr int kGame1Models[] = {179, 183, 187, 191, 194, 197, 200, 204, 206, 210, 214, 216, 220,
                                224, 228, 232, 236, 240, 244, 248, 252, 256, 260, 264, 268};

// Both ends are included, and low must not be greater than high.
int Draw(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(GetRandomEngine());
}

// The ".png" files directly inside `folder`, sorted by path; only the two exact spellings
// of the extension count.
std::vector<std::string> ListPictures(const std::filesystem::path& folder) {
    // The error_code overloads keep a missing or unreadable folder from throwing: the list is then
    // empty, or holds what was found before the error. Directory order is unspecified, so the sort
    // is what gives the pictures a stable order.
    std::vector<std::string> paths;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string extension = it->path().extension().string();
        if (extension == ".png" || extension == ".PNG")
            paths.push_back(it->path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The King's body from the DOS pictures: his picture is the one the last of the data file's
// extra sprite references names.
void UseDosKingPictures(CarModel& model, const std::vector<unsigned char>& data,
                        const DosBitmapLibrary& index, bool game2) {
    const std::vector<CarSpriteRefs> refs = game2 ? ReadVl2ExtraSpriteRefs(data) : ReadExtraSpriteRefs(data);
    const int picture = refs.empty() ? -1 : refs.back().body;
    const bool inIndex = picture >= 0 && picture < static_cast<int>(index.entries.size());
    // Slot 12 is the picture height less the inset, held to what a byte can store: a height of 90
    // with inset 28 gives 62, and a picture shorter than the inset gives 0. Call it only when
    // inIndex is true, because the entry is fetched unchecked.
    auto takeBody = [&](int inset) {
        const DOSBitmapEntry_t& entry = index.entries[static_cast<std::size_t>(picture)];
        model.body_sprite = picture;
        model.body_width = entry.width;
        model.body_height = entry.height;
        model.sprite_offsets[12] = static_cast<std::uint8_t>(std::clamp(entry.height - inset, 0, 255));
    };
    if (game2) {
        const std::vector<CarMetadata_t> records = ReadVl2CarRecords(data);
        // The whole offset table is copied first and takeBody then overwrites slot 12; the other
        // way round, the copy would wipe out the King's own value.
        if (inIndex && !records.empty()) {
            model.sprite_offsets = records.back().sprite_offsets;
            takeBody(26);
        }
        return;
    }
    if (inIndex)
        takeBody(28);
    // Four bytes are read, at 1216 to 1219, so the file needs at least 1220. They fill slots 0 to
    // 3 and leave slot 12 as takeBody set it.
    if (data.size() > kGame1DosKingLayout + 3)
        std::copy_n(data.begin() + kGame1DosKingLayout, 4, model.sprite_offsets.begin());
}

} // namespace

// Only the last extension is dropped, so "a.b.png" gives "A.b". The casts to unsigned char are
// required because the character functions are undefined for negative values, which bytes outside
// ASCII can be.
std::string NameFromPicture(const std::string& path) {
    std::string name = std::filesystem::path(path).stem().string();
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// MakeOpponent takes these names from the back, so Vinnie goes first and Mike last.
Roster::Roster(State& owner)
    : owner_(owner), stockNames_{"Mike",  "Ralph", "Kirk",  "Biff",  "Butch", "Wally",   "Chip",
                                 "Eddie", "Ernie", "Dick",  "Steve", "John",  "Charlie", "George",
                                 "Clyde", "Erica", "Spike", "Bill",  "Vinnie"} {}

void Roster::SetDrivers(const std::vector<VlDriverData>& drivers, const std::vector<std::string>& names,
                        const std::vector<std::int32_t>& setIndices) {
    drivers_ = drivers;
    driverNames_ = names;
    driverSets_ = setIndices;
    // Missing set indices become 0 and surplus ones are cut, so an index that is valid for
    // drivers_ is valid for driverSets_ too.
    driverSets_.resize(drivers_.size(), 0);
    nextDriver_ = 0;
}

void Roster::LoadCustomDrivers() {
    // Cleared before the folder is looked for, so a folder that has gone away leaves no faces from
    // an earlier scan.
    customFaces_.clear();
    AssetManager* assets = owner_.GetAssetManager();
    const std::filesystem::path folder =
        (assets ? assets->GetGameFolder() : std::filesystem::path()) / "drivers";
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadCustomDrivers: looking in %s", folder.string().c_str());
    std::error_code ec;
    if (!assets || !std::filesystem::is_directory(folder, ec)) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadCustomDrivers: directory not found");
        return;
    }
    customFaces_ = ListPictures(folder);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Loaded %zu custom driver faces from drivers/",
                customFaces_.size());
}

void Roster::LoadCustomStickers() {
    customStickers_.clear();
    AssetManager* assets = owner_.GetAssetManager();
    if (assets)
        customStickers_ = ListPictures(assets->GetGameFolder() / "stickers");
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Loaded %zu custom sticker paths for roster",
                customStickers_.size());
}

// Takes the next driver of the tables, then a stock name once the tables are used up, then the
// plain name "Driver". Each call uses up a driver or a name, so calling it also changes what later
// calls return. The car is left for the caller to add.
Opponent Roster::MakeOpponent(int modelId) {
    Opponent opponent;
    // The King's row is stepped over so that he can't also turn up as an ordinary opponent.
    if (nextDriver_ == kKingDriver)
        ++nextDriver_;
    if (nextDriver_ >= 0 && nextDriver_ < static_cast<int>(drivers_.size()) &&
        nextDriver_ < static_cast<int>(driverNames_.size())) {
        opponent.driver_index = nextDriver_;
        opponent.name = driverNames_[nextDriver_];
        opponent.face = drivers_[nextDriver_].FacePictureId();
        opponent.car_set = driverSets_[nextDriver_];
        ++nextDriver_;
    } else if (stockNames_.empty()) {
        opponent.name = "Driver";
        opponent.face = kFirstFace;
    } else {
        opponent.name = stockNames_.back();
        stockNames_.pop_back();
        if (opponent.name == "Erica") {
            opponent.face = kEricaFace;
        } else {
            // Erica's face is the top of the range, so it is drawn again until another comes up;
            // the others share 342 to 362.
            do
                opponent.face = Draw(kFirstFace, kEricaFace);
            while (opponent.face == kEricaFace);
        }
    }
    opponent.model_id = modelId;
    if (!customFaces_.empty()) {
        const int n = static_cast<int>(customFaces_.size());
        // 22 of the n + 22 outcomes keep the face chosen above. With 3 pictures the draw runs from
        // 0 to 24, and 22, 23 and 24 select pictures 0, 1 and 2, a chance of 3 in 25. The driver
        // index and stock face stay set; only the path and the name change.
        const int c = Draw(0, n + 21);
        if (c > 21) {
            opponent.custom_face_path = customFaces_[c - 22];
            if (std::string name = NameFromPicture(opponent.custom_face_path); !name.empty())
                opponent.name = name;
        }
    }
    return opponent;
}

std::shared_ptr<Car> Roster::MakeOpponentCar(const CarModel& model) {
    std::shared_ptr<Car> car = MakeStockCar(model);
    car->SetColor(Draw(0, 12));
    const bool chopped = Draw(0, 1) == 1;
    car->SetRoofChopped(chopped && model.HasChoppedBody());
    car->SetBumpersStripped(model.HasBumperOverlays() && Draw(0, 1) == 1);

    const auto& sets = GetCarSetDefs();
    AssetManager* assets = owner_.GetAssetManager();
    // The colour must already be set, because the body picture is repainted with it here. The set
    // index is checked before it is used, and DOS models and sets are left out, as is a game whose
    // assets aren't loaded.
    if (assets && model.car_set >= 0 && model.car_set < static_cast<int>(sets.size()) &&
        !sets[model.car_set].dos_format && !model.dos) {
        const GameId game = sets[model.car_set].game;
        if (assets->IsGameLoaded(game))
            assets->UpdateAssetPainted(assets->GetLibP(game), model.body_sprite, car->GetColor(), game);
    }

    // One car in four has no decal. Otherwise 0 to 16 are stock decals and higher draws are
    // stickers: with 2 stickers the draw ends at 18, and 17 and 18 select stickers 0 and 1.
    if (Draw(0, 3) == 0) {
        car->SetDecal(kNoDecal);
    } else if (customStickers_.empty()) {
        car->SetDecal(Draw(0, 16));
    } else {
        const int n = static_cast<int>(customStickers_.size());
        const int r = Draw(0, n + 16);
        if (r <= 16) {
            car->SetDecal(r);
        } else {
            car->SetDecal(kCustomDecal);
            car->SetCustomDecalPath(customStickers_[r - 17]);
        }
    }
    // Three times in four any level from 0 to 12 is drawn, otherwise 8 is used, so level 8 comes
    // up 4 times in 13 overall.
    car->SetTuneLevel(Draw(0, 3) != 0 ? Draw(0, 12) : 8);

    const std::vector<VlCarSpecEntry>& specs = owner_.GetCarSpecs();
    const std::vector<std::int32_t>& ids = owner_.GetCarSpecModelIds();
    // The two lists run in parallel, so the loop stops at the shorter one. The first spec with
    // this model's id is applied; without a match the car keeps its stock parts.
    for (std::size_t i = 0; i < specs.size() && i < ids.size(); ++i) {
        if (ids[i] == model.model_index) {
            ApplyCarSpec(car, specs[i], model.maker);
            break;
        }
    }
    return car;
}

void Roster::Reset(const ModelLookup& findModel) {
    LoadCustomDrivers();
    LoadCustomStickers();

    // Negative ids are skipped and repeated ones kept, so a model listed by two specs is drawn
    // twice as often. The fallback keeps the list from being empty, which drawModel relies on.
    std::vector<int> models;
    for (std::int32_t id : owner_.GetCarSpecModelIds())
        if (id >= 0)
            models.push_back(id);
    if (models.empty())
        models.assign(std::begin(kGame1Models), std::end(kGame1Models));

    // pending_ and current_ can point into opponents_ or at king_, so they are cleared together
    // with them.
    opponents_.clear();
    known_.clear();
    pending_ = nullptr;
    current_ = nullptr;
    kingMade_ = false;
    king_ = Opponent{};

    // Both tables must cover a driver for him to count. With 22 complete rows this gives 21
    // opponents, the same rows MakeOpponent hands out after skipping the King.
    int count = static_cast<int>(std::min(drivers_.size(), driverNames_.size()));
    if (count >= 22)
        --count; // the King is not one of them
    if (count <= 0)
        count = static_cast<int>(stockNames_.size());

    auto drawModel = [&] { return models[Draw(0, static_cast<int>(models.size()) - 1)]; };
    opponents_.reserve(static_cast<std::size_t>(count) + customFaces_.size());
    for (int i = 0; i < count; ++i) {
        const int modelId = drawModel();
        Opponent opponent = MakeOpponent(modelId);
        opponent.car = MakeOpponentCar(findModel(modelId));
        opponents_.push_back(std::move(opponent));
    }
    // Every picture gets one opponent of its own, besides any that MakeOpponent gave the same face
    // by chance. These have no row in the driver tables.
    for (const std::string& face : customFaces_) {
        const int modelId = drawModel();
        Opponent opponent;
        opponent.car = MakeOpponentCar(findModel(modelId));
        opponent.custom_face_path = face;
        opponent.name = NameFromPicture(face);
        opponent.model_id = modelId;
        opponent.face = kFirstFace;
        opponents_.push_back(std::move(opponent));
    }
    std::shuffle(opponents_.begin(), opponents_.end(), GetRandomEngine());
    nextPosition_ = 0;

    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "--- Opponent roster (%zu) ---", opponents_.size());
    for (std::size_t i = 0; i < opponents_.size(); ++i) {
        const Opponent& o = opponents_[i];
        if (o.custom_face_path.empty())
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  %zu. %s (stock sprite %d)", i + 1, o.name.c_str(),
                        o.face);
        else
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  %zu. %s (custom: %s)", i + 1, o.name.c_str(),
                        o.custom_face_path.c_str());
    }
}

// The King is built once and then returned as he is until the next Reset, so the spec and game
// passed on later calls have no effect. The pointer is to king_ itself, which is what IsKing
// compares against.
Opponent* Roster::GetKing(const ModelLookup& findModel, const VlCarSpecEntry& kingSpec, GameId game) {
    if (kingMade_ && king_.car)
        return &king_;
    const bool game2 = game == kGame2;
    king_ = Opponent{};
    if (drivers_.size() >= 22 && driverNames_.size() >= 22) {
        king_.driver_index = kKingDriver;
        king_.name = driverNames_[kKingDriver];
        king_.face = drivers_[kKingDriver].FacePictureId();
        king_.car_set = driverSets_[kKingDriver];
    } else {
        king_.name = "The King";
        king_.face = kFirstFace;
    }
    // A game 2 id is the car set's index times 1000 plus the body: set index 1 would give 1205.
    king_.model_id = game2 ? BuiltInCarSetIndex(kGame2) * 1000 + kGame2KingBody : kGame1KingModel;

    // The King drives his own body on the model's frame.
    CarModel model = findModel(king_.model_id);
    // This is set before the DOS step, which replaces it only when it finds the King's picture in
    // the index, so it also serves as the fallback.
    model.body_sprite = game2 ? kGame2KingBodySprite : kGame1KingBodySprite;
    if (AssetManager* assets = owner_.GetAssetManager(); model.dos && assets)
        UseDosKingPictures(model, assets->GetDosDataFile(), assets->GetLib2Index(), game2);
    model.air_scoop_sprite = -1;
    if (game2)
        model.body_style = 0;

    std::shared_ptr<Car> car = MakeCarFromModel(model);
    car->SetRoofChopped(false);
    car->SetBumpersStripped(false);
    car->SetDecal(kNoDecal);
    car->SetColor(13); // the King's own paint, beyond the stock ones
    ApplyCarSpec(car, kingSpec, model.maker);
    king_.car = car;
    kingMade_ = true;
    return &king_;
}

Opponent* Roster::GetOpponent(int index) {
    if (index < 0 || index >= static_cast<int>(opponents_.size()))
        return nullptr;
    return &opponents_[index];
}

const VlDriverData* Roster::GetDriverData(int index) const {
    if (index < 0 || index >= static_cast<int>(drivers_.size()))
        return nullptr;
    return &drivers_[index];
}

// Names need not be unique, since two opponents can share a custom face; the first in shuffled
// order is returned.
Opponent* Roster::FindOpponent(const std::string& name) {
    for (Opponent& o : opponents_)
        if (o.name == name)
            return &o;
    return nullptr;
}

// A pending opponent is served once and doesn't move the turn, so nobody in the list is skipped.
// Otherwise the list repeats: three opponents come as 0, 1, 2, 0.
Opponent* Roster::NextOpponent() {
    if (pending_) {
        current_ = pending_;
        pending_ = nullptr;
        return current_;
    }
    if (opponents_.empty()) {
        current_ = nullptr;
        return nullptr;
    }
    if (nextPosition_ >= opponents_.size())
        nextPosition_ = 0;
    current_ = &opponents_[nextPosition_++];
    return current_;
}

// Opponents are remembered by name, so two who share a name count as one.
void Roster::MarkKnown(const Opponent& opponent) {
    if (std::find(known_.begin(), known_.end(), opponent.name) == known_.end())
        known_.push_back(opponent.name);
}
