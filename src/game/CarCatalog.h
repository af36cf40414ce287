#pragma once
// Every car model of the enabled car sets by model id, with each car's picture layout, click
// boxes and classified ad. Filled as car sets are merged; entries are never removed.
#include <map>
#include <span>
#include <string>
#include <vector>

#include "data/GameRecords.h"
#include "game/CarModel.h"

// What the catalogue needs of a picture library: the size of every picture, by number.
struct PictureSize {
    int width = 0;
    int height = 0;
    // The library holds the picture but left it out (its record is damaged): a car with it as
    // its body keeps its model, its body simply not drawn.
    bool leftOut = false;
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

// The cars of a set whose data file names a body picture its library does not hold: a damaged
// data file may do so for any number of them, so the caller tells them once, by that file.
struct CarsOutsideLibrary {
    int count = 0; // cars left out
    int named = 0; // cars the data file names a model for, those left out among them
    int firstCar = -1;
    int firstBody = -1;
    // Cars kept whose body picture the library left out: the library's damage, told by the
    // library; counted in `named` but not in `count`.
    int bodiesLeftOut = 0;
    void Add(int car, int body);
    // What follows "is left out: " for the data file, `library` holding `pictures`: "3 of its 22
    // cars name a body picture outside the 391-picture lib.p (the first: car 4, picture 400)".
    std::string Reason(std::size_t pictures, const std::string& library) const;
    // What follows "no " for the set named `set`: its cars left out, or the whole set.
    std::string Loss(const std::string& set) const;
    // What follows "no " for the cars whose body picture the library left out: "body pictures of
    // 2 of the 25 Vorlance cars".
    std::string BodiesLeftOutLoss(const std::string& set) const;
};

class CarCatalog {
  public:
    // Adds the cars of a game's own set from its Amiga data file and lib.p. With a DOS data file
    // and the DOS picture library of the running DOS game, the cars show their DOS pictures.
    // Returns the number of cars added; the cars whose body lies outside lib.p are left out and
    // counted in `outside`, when given.
    int AddCarSet(int setIndex, std::span<const unsigned char> data, const PictureSizes& library,
                  std::span<const unsigned char> dosData = {}, const PictureSizes* dosLibrary = nullptr,
                  CarsOutsideLibrary* outside = nullptr);
    // Adds the SE edition's cars from its DOS data file and picture library, as AddCarSet does.
    int AddSeCars(int setIndex, std::span<const unsigned char> data, const PictureSizes& library,
                  CarsOutsideLibrary* outside = nullptr);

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
