#pragma once
// Every car model of the enabled car sets by model id, with each car's picture layout, click
// boxes and classified ad. Filled as car sets are merged; entries are never removed.
#include <map>
#include <span>
#include <vector>

#include "data/GameRecords.h"
#include "game/CarModel.h"

// What the catalogue needs of a picture library: the size of every picture, by number.
struct PictureSize {
    int width = 0;
    int height = 0;
};
using PictureSizes = std::vector<PictureSize>;

// Works for the Amiga and the DOS picture libraries alike.
template <typename Library> PictureSizes PictureSizesOf(const Library& library) {
    PictureSizes sizes;
    sizes.reserve(library.entries.size());
    for (const auto& entry : library.entries) {
        sizes.push_back({static_cast<int>(entry.width), static_cast<int>(entry.height)});
    }
    return sizes;
}

class CarCatalog {
  public:
    // Adds the cars of a game's own set from its Amiga data file and lib.p. With a DOS data file
    // and the DOS picture library of the running DOS game, the cars show their DOS pictures.
    // Returns the number of cars added.
    int AddCarSet(int setIndex, std::span<const unsigned char> data, const PictureSizes& library,
                  std::span<const unsigned char> dosData = {}, const PictureSizes* dosLibrary = nullptr);
    // Adds the SE edition's cars from its DOS data file and picture library.
    int AddSeCars(int setIndex, std::span<const unsigned char> data, const PictureSizes& library);

    // A copy of the model, or an empty model when the id is unknown.
    CarModel FindModel(int modelId) const;
    // Any model, drawn at random; throws std::out_of_range on an empty catalogue.
    CarModel RandomModel() const;

    const std::map<int, CarModel>& GetModels() const { return models_; }
    const std::map<int, CarMetadata_t>& GetMetadata() const { return metadata_; }

  private:
    void Store(const CarModel& model, const CarMetadata_t& metadata);

    std::map<int, CarModel> models_;
    std::map<int, CarMetadata_t> metadata_;
};

// A copy of the car's layout, click boxes and ad; an empty record when the id is unknown.
CarMetadata_t GetCarMetadata(const CarCatalog& catalog, int modelId);
