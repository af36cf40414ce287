// The race data that does not change from race to race: gauge tables, the roadside table
// with its sprites, the hazard pictures, the DOS gauge blocks and the scenery pictures.
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/DosExeBlocks.h"
#include "game/Car.h"
#include "game/State.h"
#include "race/CourseBuilder.h"
#include "race/Racing.h"

#include <algorithm>

namespace {

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// Gives the caller its own copy. A null picture stays null, so a missing asset simply leaves its
// slot empty.
std::unique_ptr<Bitmap> CopyOf(Bitmap* picture) {
    return picture ? std::make_unique<Bitmap>(*picture) : nullptr;
}

} // namespace

// Asks for game 2's library whichever game is being played. The pointer is the manager's own, not
// a copy, so the caller must not free it.
Bitmap* Racing::GetGame2Picture(int id) const {
    AssetManager* assets = Assets();
    return assets ? assets->GetAsset({kAssetPlain, 1, id, kGame2}) : nullptr;
}

// Picks the id by the current game and looks it up in that same game's library. Without a manager,
// out is left alone; a missing picture empties it.
bool Racing::PickScenerySprite(std::unique_ptr<Bitmap>& out, int game1Id, int game2Id) {
    AssetManager* assets = Assets();
    if (!assets)
        return false;
    const int game = assets->GetGame();
    out = CopyOf(assets->GetAsset({kAssetPlain, 1, game == kGame2 ? game2Id : game1Id, game}));
    return out != nullptr;
}

void Racing::LoadRoadsideSprites(int game) {
    if (IsDosArt())
        return;
    // The table is kept between races and loaded again only when the game changes or nothing has
    // been loaded yet.
    if (roadsideGame == game && roadsideCount > 0)
        return;
    AssetManager* assets = Assets();
    if (!assets)
        return;
    const bool game2 = game == kGame2;
    const RoadsideTable table = LoadGameRoadsideTable(assets->GetAmigaExe(game), game2);
    // An empty table leaves the previous rectangles, sprites and roadsideGame in place, so the
    // next call for this game tries again.
    if (table.count == 0)
        return;
    roadsideRects = table.rects;
    roadsidePictureIds = table.pictureIds;
    roadsideCount = table.count;
    // Clears the whole array, since the previous table may have been longer and RefreshFrame hands
    // over each slot, even those past the count.
    for (auto& sprite : roadsideSprites)
        sprite.reset();
    roadsideAnimations.fill(nullptr);
    for (int i = 0; i < table.count; ++i) {
        const int id = table.pictureIds[static_cast<std::size_t>(i)];
        // A negative id is an entry without a picture: its rectangle stays in the table while its
        // sprite and animation remain null.
        if (id < 0)
            continue;
        roadsideSprites[static_cast<std::size_t>(i)] = CopyOf(assets->GetAsset({kAssetPlain, 1, id, game}));
        if (!game2)
            roadsideAnimations[static_cast<std::size_t>(i)] = FindAnimationDef(static_cast<uint16_t>(id));
    }
    roadsideGame = game;
}

void Racing::Init() {
    AssetManager* assets = Assets();
    if (!assets)
        return;
    const int game = assets->GetGame();
    // A table below that the executable lacks was told by the start, in the executable's one
    // line: the race plays without it, or on its built-in copy, and says nothing more.
    if (game == kGame2) {
        // DrawGame2Dial computes its index as dial + 2 * gaugeVariant, so the clamp to 0..2 keeps
        // that index between 0 and 5. Without a current car the variant is unchanged.
        if (const Car* car = GetState().GetCurrentCar())
            gaugeVariant = std::clamp(car->GetModelRef().interior_style, 0, 2);
        vl2Gauges.Load(assets->GetCurrentAmigaExe());
    } else {
        needleTable = LoadNeedleTable(assets->GetCurrentAmigaExe());
    }

    LoadRoadsideSprites(game);

    // Depends on game 2's library being loaded, not on the game being played, so a game 1 race can
    // have the hazard pictures too.
    if (!IsDosArt() && assets->IsGameLoaded(kGame2)) {
        LoadHazardShapes(assets->GetCurrentAmigaExe());
        for (int i = 0; i < 3; ++i)
            hazardSprites[static_cast<std::size_t>(i)] =
                CopyOf(assets->GetAsset({kAssetPlain, 1, HazardShapePicture(i), kGame2}));
    }

    if (IsGame1DosArt()) {
        dosGaugeBlockA = assets->GetDosExeData(kGame1DosGauges);
        BuildDosSpanShapes();
    }
    if (IsGame2DosArt()) {
        dosGaugeBlockB = assets->GetDosExeData(kGame2DosGaugeSteps);
        dosGaugeBlockC = assets->GetDosExeData(kGame2DosGaugeDials);
        BuildDosSpanShapes();
    }

    // The first id is for game 1, the second for game 2. The results are ignored because a picture
    // that is not found leaves a null pointer, which RefreshFrame passes on as it is.
    PickScenerySprite(backdropPicture, 13, 40);
    PickScenerySprite(horizonPicture, 12, 39);
    PickScenerySprite(mirrorPicture, 82, 99);
    if (!IsDosArt()) {
        PickScenerySprite(roadPictureA, 14, 41);
        PickScenerySprite(roadPictureB, 33, 58);
        PickScenerySprite(roadPictureC, 35, 60);
    }
    if (game == kGame1)
        startLightPicture = CopyOf(assets->GetAsset({kAssetPlain, 1, 97, kGame1}));
}
