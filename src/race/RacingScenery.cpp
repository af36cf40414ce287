// The door mirror and the DOS art's scenery of the racing object: thin calls into the
// painters with the object's pictures, shapes and caches.
#include "race/Racing.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/DosExeBlocks.h"
#include "game/State.h"
#include "race/DosScenery.h"
#include "race/MirrorView.h"

namespace {

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

} // namespace

// The leading :: calls the free painter; without it the method would be looked up instead.
void Racing::DrawMirrorView() {
    ::DrawMirrorView(frame_);
}

void Racing::DrawDosHorizon() {
    AssetManager* assets = Assets();
    if (!assets)
        return;
    const Palette12 none;
    ::DrawDosHorizon(frame_, assets->GetDosLib2Picture(5, none, false),
                     assets->GetDosLib2Picture(267, none, false), assets->GetDosLib2Picture(8, none, false));
}

// Reads the shapes for whichever DOS art is active. Game 2 takes both its shape sets and its
// shapes through one directory block. With neither art active, the earlier shapes stay.
void Racing::BuildDosSpanShapes() {
    const AssetManager* assets = Assets();
    if (!assets)
        return;
    if (IsGame2DosArt()) {
        const std::vector<unsigned char> dir = assets->GetDosExeData(kGame2DosShapeDirectory);
        dosShapeSets = ReadDosShapeSets(assets->GetVl2Shp(), dir);
        dosSpanShapes = ReadDosShapes(assets->GetVl2Shp(), dir);
    } else if (IsGame1DosArt()) {
        dosSpanShapes = ReadGame1DosShapes(assets->GetDosExe());
    }
}

void Racing::DrawGame1DosRoadside(int row) {
    ::DrawGame1DosRoadside(frame_, row);
}

void Racing::DrawGame2DosRoadside(int row) {
    ::DrawGame2DosRoadside(frame_, row);
}

int Racing::RaceObjectMask() const {
    return RaceObjectMaskFor(cruising, sim.GetSimRaceType());
}

// Decodes a picture on first use and keeps it. The cache owns it, so callers must not delete the
// pointer. Without an asset manager nothing is stored, and a later call tries again.
Bitmap* Racing::GetCachedDosPicture(int id) {
    if (auto it = dosPictureCache.find(id); it != dosPictureCache.end())
        return it->second.get();
    AssetManager* assets = Assets();
    if (!assets)
        return nullptr;
    std::unique_ptr<Bitmap> picture = assets->MakeDosPictureById(id, {}, 12, 3, false);
    // The plain pointer is taken before the move, which leaves the unique_ptr empty.
    Bitmap* out = picture.get();
    // A missing picture is remembered too, so it is not looked for every frame.
    dosPictureCache[id] = std::move(picture);
    return out;
}

// Numbers from 2000 go through this object's own cache; lower ones are LIB2 pictures fetched from
// the asset manager.
Bitmap* Racing::DosPicture(int id) {
    if (id >= 2000)
        return GetCachedDosPicture(id);
    AssetManager* assets = Assets();
    return assets ? assets->GetDosLib2Picture(id, {}, false) : nullptr;
}
