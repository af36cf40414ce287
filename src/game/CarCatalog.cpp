/*
 * Turns the raw data files of the car sets into one catalogue of models and their metadata, both
 * keyed by model id. Specs, sprite references and classified records are read as parallel lists
 * and joined by position, so none of them may be filtered or reordered on its own. Each car's body
 * picture is checked against the picture library before a model is built from it and stored. Cars
 * that fail this check are counted in a CarsOutsideLibrary, which words the report for the caller.
 * Lookups hand out copies, and an unknown id gives an empty object instead of an error.
 */
#include "game/CarCatalog.h"

#include <SDL.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "data/GameDataFile.h"
#include "game/CarSets.h"
#include "game/Part.h"
#include "game/PartTables.h"

namespace {

// The maker bits of a car spec (0 GM, 1 Ford, 2 Chrysler) as a maker code.
int MakerOfSpec(const std::vector<VlCarSpecEntry>& specs, std::size_t car) {
    // A car beyond the end of the specs, like one with bits other than 0 to 2, fits any maker, so
    // a short spec list does not stop it from being added.
    if (car >= specs.size()) {
        return kMakerAny;
    }
    switch (specs[car].PartBits13()) {
    case 0:
        return kMakerGm;
    case 1:
        return kMakerFord;
    case 2:
        return kMakerChrysler;
    default:
        return kMakerAny;
    }
}

// Guards the indexing of a library: with 50 pictures, 0 to 49 pass. A picture marked as left out
// still counts as held, because its entry is there to give the size.
bool HoldsPicture(const PictureSizes& library, int picture) {
    return picture >= 0 && picture < static_cast<int>(library.size());
}

// All five numbers change together, so a model switched to DOS art does not mix sprite numbers
// from two data files.
void TakeSprites(CarModel& model, const CarSpriteRefs& refs) {
    model.body_sprite = refs.body;
    model.chopped_body_sprite = refs.chopped_body;
    model.air_scoop_sprite = refs.air_scoop;
    model.rear_bumper_sprite = refs.rear_bumper;
    model.front_bumper_sprite = refs.front_bumper;
}

// The model's picture layout from its record, sized by its body picture.
void TakeLayout(CarModel& model, const CarMetadata_t& metadata, const PictureSize& body, int tiresY) {
    model.sprite_offsets = metadata.sprite_offsets;
    // Entry 12 is the tires' row, kTiresY in CarBitmap. Offsets are bytes, so the clamp matters: a
    // picture 20 high less 28 gives -8, which becomes 0 and not 248.
    model.sprite_offsets[12] = static_cast<std::uint8_t>(std::clamp(tiresY, 0, 255));
    model.body_width = body.width;
    model.body_height = body.height;
}

void TakeAd(CarModel& model, const ClassifiedAd& ad) {
    model.name = ad.title;
    model.title_number = ad.title_number;
    model.price = ad.amount;
}

// Serves log lines only. The pointer belongs to the string inside the set definitions, so it must
// not outlive them.
const char* SetId(int setIndex) {
    const std::vector<CarSetDef>& defs = GetCarSetDefs();
    if (setIndex < 0 || setIndex >= static_cast<int>(defs.size())) {
        return "?";
    }
    return defs[static_cast<std::size_t>(setIndex)].id.c_str();
}

} // namespace

// Only the first car is remembered as an example; later ones just raise the count.
void CarsOutsideLibrary::Add(int car, int body) {
    if (count++ == 0) {
        firstCar = car;
        firstBody = body;
    }
}

// With 2 of 40 cars outside a library of 50, this reads "2 of its 40 cars name a body picture
// outside the 50-picture ...", and a count of 1 switches the verb to "names".
std::string CarsOutsideLibrary::Reason(std::size_t pictures, const std::string& library) const {
    return std::to_string(count) + " of its " + std::to_string(named) +
           (count == 1 ? " cars names" : " cars name") + " a body picture outside the " +
           std::to_string(pictures) + "-picture " + library + " (the first: car " + std::to_string(firstCar) +
           ", picture " + std::to_string(firstBody) + ")";
}

// Callers set named to the skipped plus the added cars, so equality means that no car of the set
// was added.
std::string CarsOutsideLibrary::Loss(const std::string& set) const {
    if (count == named)
        return set + " car set";
    return std::to_string(count) + " of the " + std::to_string(named) + " " + set + " cars";
}

std::string CarsOutsideLibrary::BodiesLeftOutLoss(const std::string& set) const {
    const std::string of = bodiesLeftOut == named
                               ? "all " + std::to_string(named)
                               : std::to_string(bodiesLeftOut) + " of the " + std::to_string(named);
    return "body pictures of " + of + " " + set + " cars";
}

// For an id already present, the metadata is replaced but the first model stays, since try_emplace
// leaves an existing key alone. Ids come from the body picture, so two cars of a set naming the
// same body share one.
void CarCatalog::Store(const CarModel& model, const CarMetadata_t& metadata) {
    metadata_[model.model_index] = metadata;
    models_.try_emplace(model.model_index, model);
}

int CarCatalog::AddCarSet(int setIndex, std::span<const unsigned char> data, const PictureSizes& library,
                          std::span<const unsigned char> dosData, const PictureSizes* dosLibrary,
                          CarsOutsideLibrary* outside) {
    const std::vector<CarSetDef>& defs = GetCarSetDefs();
    if (setIndex < 0 || setIndex >= static_cast<int>(defs.size())) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "CarCatalog::AddCarSet - no car set %d", setIndex);
        return 0;
    }
    const CarSetDef& def = defs[static_cast<std::size_t>(setIndex)];
    const bool game2 = def.game == kGame2;
    const char* id = def.id.c_str();

    const std::vector<VlCarSpecEntry> specs = game2 ? ReadVl2CarSpecs(data) : ReadCarSpecs(data);
    const std::vector<CarSpriteRefs> refs = ReadCarSpriteRefs(data, def.game);
    // These early returns happen before the report is written, so *outside keeps whatever the
    // caller had in it.
    if (specs.empty() || refs.empty()) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Car set '%s': data file too short to parse, no cars added",
                    id);
        return 0;
    }
    std::vector<CarMetadata_t> meta = game2 ? ReadVl2CarMetadata(data) : ReadCarMetadata(data);
    if (meta.empty()) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Car set '%s': classifieds unreadable, no cars added", id);
        return 0;
    }
    // Both lists stay empty unless DOS data and a DOS library are given together. The size tests
    // in the loop then fail first, and a null dosLibrary is never dereferenced.
    std::vector<CarSpriteRefs> dosRefs;
    std::vector<CarMetadata_t> dosMeta;
    if (!dosData.empty() && dosLibrary != nullptr) {
        dosRefs = game2 ? ReadVl2ExtraSpriteRefs(dosData) : ReadExtraSpriteRefs(dosData);
        dosMeta = game2 ? ReadVl2CarRecords(dosData) : ReadCarRecords(dosData);
    }

    int added = 0;
    const std::size_t cars = std::min(meta.size(), refs.size());
    CarsOutsideLibrary left;
    for (std::size_t p = 0; p < cars; ++p) {
        // Spec entries without a model are passed over silently and do not count as named. A car
        // past the end of the specs is kept.
        if (p < specs.size() && !specs[p].HasModel()) {
            continue;
        }
        const int body = refs[p].body;
        if (!HoldsPicture(library, body)) {
            left.Add(static_cast<int>(p), body);
            continue;
        }
        // A body picture the library left out costs only its drawing: the model stays, for the
        // King, the saves and the classifieds that name it.
        if (library[static_cast<std::size_t>(body)].leftOut)
            ++left.bodiesLeftOut;
        // A reference, so the changes made to the record below reach Store.
        CarMetadata_t& record = meta[p];
        CarModel model;
        // The id comes from the body picture, not from the car's position: body 17 is 17 in set 0
        // and 2017 in set 2. Sets stay apart as long as body numbers are below 1000.
        model.model_index = setIndex == 0 ? body : setIndex * 1000 + body;
        model.car_set = setIndex;
        model.interior_style = refs[p].interior_style;
        model.body_style = refs[p].body_style;
        TakeSprites(model, refs[p]);
        TakeAd(model, record.ad);
        const PictureSize& picture = library[static_cast<std::size_t>(body)];
        TakeLayout(model, record, picture, TiresYForCarSet(setIndex, picture.height));
        // The tires' row is worked out from the set and the picture height, so it is copied back
        // to keep metadata and model in agreement.
        record.sprite_offsets[12] = model.sprite_offsets[12];

        // DOS art is taken only if the same position has a reference, a record and a held body
        // picture; otherwise the car keeps the art set above. The id, ad and maker still come from
        // the main data, so ids do not depend on whether DOS files are present.
        if (p < dosRefs.size() && p < dosMeta.size() && HoldsPicture(*dosLibrary, dosRefs[p].body)) {
            const PictureSize& dosPicture = (*dosLibrary)[static_cast<std::size_t>(dosRefs[p].body)];
            model.dos = true;
            TakeSprites(model, dosRefs[p]);
            // A DOS body 60 high puts the tires at row 34 for game 2 and at row 32 otherwise.
            TakeLayout(model, dosMeta[p], dosPicture, dosPicture.height - (game2 ? 26 : 28));
            record.sprite_offsets = model.sprite_offsets;
            record.click_boxes = dosMeta[p].click_boxes;
            record.rear_window = dosMeta[p].rear_window;
            record.third_point = dosMeta[p].third_point;
            record.gas_cap = dosMeta[p].gas_cap;
        }
        model.hundred = 100;
        model.maker = MakerOfSpec(specs, p);
        Store(model, record);
        ++added;
    }
    // With 38 cars added and 2 outside the library, named is 40.
    left.named = left.count + added;
    if (outside)
        *outside = left;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Car set '%s': added %d cars", id, added);
    return added;
}

// Works as AddCarSet does, but without DOS art and without skipping entries on their spec, which
// here supplies only the maker. Interior and body style keep the CarModel defaults.
int CarCatalog::AddSeCars(int setIndex, std::span<const unsigned char> data, const PictureSizes& library,
                          CarsOutsideLibrary* outside) {
    const char* id = SetId(setIndex);
    const std::vector<VlCarSpecEntry> specs = ReadPackedCarSpecs(data);
    const std::vector<CarSpriteRefs> refs = ReadExtraSpriteRefs(data);
    if (specs.empty() || refs.empty()) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Car set '%s': data file too short to parse, no cars added",
                    id);
        return 0;
    }
    std::vector<CarMetadata_t> meta = ReadCarRecords(data);
    if (meta.empty()) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Car set '%s': classifieds unreadable, no cars added", id);
        return 0;
    }
    int added = 0;
    CarsOutsideLibrary left;
    for (std::size_t p = 0; p < meta.size() && p < refs.size(); ++p) {
        const int body = refs[p].body;
        if (!HoldsPicture(library, body)) {
            left.Add(static_cast<int>(p), body);
            continue;
        }
        // As in the games' own sets, a left-out body costs only its drawing.
        if (library[static_cast<std::size_t>(body)].leftOut)
            ++left.bodiesLeftOut;
        CarMetadata_t& record = meta[p];
        CarModel model;
        // The same numbering as in AddCarSet, since both fill the same maps: body 17 of set 3
        // becomes 3017.
        model.model_index = setIndex * 1000 + body;
        model.car_set = setIndex;
        TakeSprites(model, refs[p]);
        // Like the games' own sets, an SE model is worth the price its ad asks.
        TakeAd(model, record.ad);
        const PictureSize& picture = library[static_cast<std::size_t>(body)];
        TakeLayout(model, record, picture, TiresYForCarSet(setIndex, picture.height));
        record.sprite_offsets[12] = model.sprite_offsets[12];
        model.hundred = 100;
        model.maker = MakerOfSpec(specs, p);
        Store(model, record);
        ++added;
    }
    left.named = left.count + added;
    if (outside)
        *outside = left;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Added %d Vorlance SE cars", added);
    return added;
}

// An unknown id is logged and gives a default CarModel, so callers have to tell that apart from a
// real one themselves.
CarModel CarCatalog::FindModel(int modelId) const {
    auto it = models_.find(modelId);
    if (it == models_.end()) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "No model found for id %d", modelId);
        return CarModel{};
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Found model %s\n", it->second.name.c_str());
    return it->second;
}

CarModel CarCatalog::RandomModel() const {
    // Both bounds of the distribution are inclusive, hence size() - 1; on an empty catalogue that
    // unsigned value would wrap round to a huge index, so this throws first.
    if (models_.empty()) {
        throw std::out_of_range("The set is empty");
    }
    std::uniform_int_distribution<std::size_t> pick(0, models_.size() - 1);
    return std::next(models_.begin(), static_cast<std::ptrdiff_t>(pick(GetRandomEngine())))->second;
}

// Returns a copy, so changing it does not alter the catalogue.
CarMetadata_t GetCarMetadata(const CarCatalog& catalog, int modelId) {
    const std::map<int, CarMetadata_t>& metadata = catalog.GetMetadata();
    auto it = metadata.find(modelId);
    if (it == metadata.end()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Warning: GetCarMetadata carIndex %d not known (%zu entries), returning empty metadata",
                    modelId, metadata.size());
        return CarMetadata_t{};
    }
    return it->second;
}
