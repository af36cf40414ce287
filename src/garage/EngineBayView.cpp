/*
 * Builds one still engine picture as a dialog. The constructor fills a DialogConfig, picks one of
 * three builders by game and art set, and moves the config into the dialog. Each builder works out
 * a layout from the car, then adds the fitted parts through ViewImages, which keeps a copy of each
 * picture and hands the config a plain pointer to it. The layer numbers set what covers what, from
 * the backdrop at 0 up to the screws, bolts or plug.
 */
#include "garage/EngineBayView.h"

#include "data/AssetManager.h"
#include "data/GameId.h"
#include "game/Car.h"
#include "game/PaintRamps.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/BayLayout.h"
#include "garage/EngineBay.h"
#include "ui/Dialog.h"

#include <SDL.h>

#include <string>
#include <utility>

namespace {

SDL_Rect ToSdl(const BayRect& r) {
    return {r.x, r.y, r.w, r.h};
}

// A missing picture counts as 0 x 0, so callers can work out a rect first and leave the null check
// to Add.
SDL_Rect SizeOf(const Bitmap* bitmap) {
    return bitmap ? bitmap->GetSurfaceRect() : SDL_Rect{0, 0, 0, 0};
}

// Collects the view's images, each showing a copy of its picture.
class ViewImages {
  public:
    ViewImages(DialogConfig& config, std::vector<std::unique_ptr<Bitmap>>& pictures)
        : config_(config), pictures_(pictures) {}

    // The picture at the rect (its whole picture, or the source part of it).
    void Add(const std::string& name, const Bitmap* picture, const SDL_Rect& dest, int layer,
             const SDL_Rect& source = {0, 0, 0, 0}) {
        // A missing picture adds no image at all, so the config holds no entry with a null bitmap.
        if (!picture || !picture->GetSurface())
            return;
        // The config keeps the plain pointer. It survives growth of the vector, because only the
        // unique_ptrs move and not the bitmaps they own.
        pictures_.push_back(std::make_unique<Bitmap>(*picture));
        // The name is the key, so a repeated one would replace the earlier image; screws and
        // carburettors carry their index for this reason.
        config_.images[name] = {pictures_.back().get(), dest, layer, source};
    }

    // The picture with its own size at (x, y), cut to the clip rect.
    void AddClipped(const std::string& name, const Bitmap* picture, int x, int y, int layer,
                    const SDL_Rect& clip) {
        // Clipping sets both the dest and the source part. An image left with no width or height
        // is dropped here.
        const SDL_Rect size = SizeOf(picture);
        DialogImage image;
        ClipDialogImage(image, clip, {x, y, size.w, size.h});
        if (image.dest.w > 0 && image.dest.h > 0)
            Add(name, picture, image.dest, layer, image.source);
    }

  private:
    DialogConfig& config_;
    std::vector<std::unique_ptr<Bitmap>>& pictures_;
};

void BuildGame1(Car& car, AssetManager& assets, DialogConfig& config, ViewImages& images) {
    const bool dos = IsGame1DosArt();
    const BayLayout layout = LayoutFor(assets, BayPartsFromCar(car));
    const SDL_Rect view = ToSdl(BayViewRect(dos));
    config.rect = view;
    config.borderColor = {0, 0, 0, 255};
    config.panels = {view};
    auto picture = [&assets](int id) { return assets.GetAsset(Asset{kAssetPlain, 1, id, 0}); };
    auto entryRect = [](const BayEntry& e) { return SDL_Rect{e.x, e.y, e.w, e.h}; };
    images.Add("background", picture(288), view, 0);

    const Bitmap* screw = picture(294);
    const SDL_Rect screwSize = SizeOf(screw);
    // Without DOS art the screw picture is three frames stacked, and the top third is used: a 12
    // high picture gives a 4 high frame.
    const SDL_Rect frame{0, 0, screwSize.w, dos ? screwSize.h : screwSize.h / 3};
    auto screws = [&](int slot) {
        for (int i = 0; i < BayScrewCount(slot, dos); ++i) {
            const int s = BayScrewOfSlot(slot, i);
            const BayPoint p = layout.screws[static_cast<std::size_t>(s)];
            // The layout's point marks the lower edge of the screw, so the frame's height is taken
            // off: y 100 with a 4 high frame starts at 96.
            images.Add("screw_" + std::to_string(s), screw, {p.x, p.y - frame.h, frame.w, frame.h}, 5, frame);
        }
    };
    if (car.IsEngineFitted()) {
        const BayEntry& engine = layout.entries[kBaySlotEngine];
        const BayEntry& wire = layout.entries[kBayWireAttached];
        images.Add("engine_body", picture(engine.picture), entryRect(engine), 2);
        images.Add("engine_wire", picture(wire.picture), entryRect(wire), 3);
        screws(kBaySlotEngine);
    }
    if (car.IsManifoldFitted()) {
        const BayEntry& manifold = layout.entries[kBaySlotManifold];
        images.Add("manifold_body", picture(manifold.picture), entryRect(manifold), 2);
        screws(kBaySlotManifold);
    }
    // Three is the number of carburettor slots the layout has entries for. An empty slot is
    // skipped without shifting the others, so c still matches the layout entry and the image name.
    for (int c = 0; c < car.GetCarburetorSlots() && c < 3; ++c) {
        if (!car.HasCarburetorAt(c))
            continue;
        const BayEntry& carb = layout.entries[static_cast<std::size_t>(kBaySlotCarburetor0 + c)];
        images.Add("carb_body_" + std::to_string(c), picture(carb.picture), entryRect(carb), 4);
        screws(kBaySlotCarburetor0 + c);
    }
}

void BuildGame2Amiga(Car& car, AssetManager& assets, DialogConfig& config, ViewImages& images) {
    const int slots = car.GetCarburetorSlots();
    // The engine type is folded into three layouts (type 7 uses 1), and one carburettor type
    // serves all the slots.
    const EngineViewLayout layout = BuildEngineViewLayout(
        car.GetEngineType() % 3, ManifoldTableIndex(car.GetManifoldType()), car.GetCarburetor().type, slots);
    const Palette12 ramp = GetPaintRamp(car.GetColor());
    const std::vector<unsigned char>& libP = assets.GetLibP(kGame2);
    auto picture = [&](int id) {
        return assets.GetPaintedAsset(libP, Asset{kAssetPlain, 1, id, kGame2}, ramp);
    };
    config.rect = {8, 13, 304, 171};
    config.borderColor = {0, 0, 0, 0};
    // The clip ends at y 124 while the backdrop runs down to 150, so long parts are cut off above
    // its lowest 26 rows.
    const SDL_Rect clip{8, 13, 304, 111};
    images.Add("bay", picture(112), {8, 13, 304, 137}, 0);
    auto item = [&](const std::string& name, const EngineViewItem& it, int layer) {
        // Picture 0 counts as a real picture here and a negative number means none; the DOS
        // builder uses 0 for none.
        if (it.shown && it.picture >= 0)
            images.AddClipped(name, picture(it.picture), it.x, it.y, layer, clip);
    };
    const Bitmap* screw = picture(6);
    if (car.IsEngineFitted()) {
        item("engine", layout.items[kViewEngine], 2);
        images.AddClipped("plug", picture(11), layout.plug.x, layout.plug.y, 3, clip);
        images.AddClipped("loose_wire", picture(7), layout.looseWire.x, layout.looseWire.y, 6, clip);
    }
    if (car.IsManifoldFitted()) {
        item("manifold", layout.items[kViewManifold], 4);
        for (std::size_t j = 0; j < layout.manifoldScrews.size(); ++j) {
            const Vl2BayScrew& s = layout.manifoldScrews[j];
            // Screws go in unclipped, as the top left 4 x 2 piece of their picture. With y 100
            // they cover rows 99 and 100.
            images.Add("screw_" + std::to_string(j), screw, {s.x, s.y - 1, 4, 2}, 7, {0, 0, 4, 2});
        }
    }
    for (int c = 0; c < slots && c < 3; ++c) {
        const EngineViewItem& carb = layout.items[static_cast<std::size_t>(kViewCarburetor0 + c)];
        if (!car.HasCarburetorAt(c) || !carb.shown)
            continue;
        // Layers 5 to 7 let a later carburettor cover an earlier one, while the filters at 8 and
        // the carburettor screws at 9 stay above all three.
        item("carb_" + std::to_string(c), carb, c + 5);
        item("filter_" + std::to_string(c), layout.items[static_cast<std::size_t>(kViewFilter0 + c)], 8);
        const auto& list = layout.carburetorScrews[static_cast<std::size_t>(c)];
        for (std::size_t m = 0; m < list.size(); ++m)
            images.Add("screw_c" + std::to_string(c) + "_" + std::to_string(m), screw,
                       {list[m].x, list[m].y - 1, 4, 2}, 9, {0, 0, 4, 2});
    }
}

void BuildGame2Dos(Car& car, AssetManager& assets, DialogConfig& config, ViewImages& images) {
    const int slots = car.GetCarburetorSlots();
    const EngineViewDosLayout layout = BuildEngineViewDosLayout(
        car.GetEngineType() % 3, ManifoldTableIndex(car.GetManifoldType()), car.GetCarburetor().type, slots);
    const Palette12 ramp = GetPaintRamp(car.GetColor());
    // Numbers from 1000 up stand for entries of the DOS picture library: 1054 asks for entry 54.
    auto picture = [&](int id) { return assets.GetDosLib2Picture(id - 1000, ramp, false); };
    config.rect = {24, 0, 200, 189};
    config.borderColor = {0, 0, 0, 0};
    const SDL_Rect clip{32, 4, 184, 181};
    const Bitmap* backdrop = picture(1054);
    const SDL_Rect backdropSize = SizeOf(backdrop);
    images.Add("backdrop", backdrop, {24, 0, backdropSize.w, backdropSize.h}, 0);
    auto part = [&](const std::string& name, const EngineViewDosPart& p, int layer) {
        if (p.picture != 0)
            images.AddClipped(name, picture(p.picture), p.x, p.y, layer, clip);
    };
    const Bitmap* boltPicture = picture(1186);
    auto bolt = [&](int i) {
        const BayPoint p = layout.bolts[static_cast<std::size_t>(i)];
        // A point at (0, 0) means the layout has no such bolt, so it is tested before the offset.
        // Otherwise (50, 60) becomes (74, 56): 24 across to the view's left edge and up by the
        // bolt's height.
        if (p.x != 0 || p.y != 0)
            images.Add("bolt_" + std::to_string(i), boltPicture, {p.x + 24, p.y - 4, 8, 4}, 10, {0, 0, 8, 4});
    };
    if (car.IsEngineFitted()) {
        part("engine", layout.engine, 2);
        // Bolt 0 holds the engine, 1 and 2 the manifold, and 3 to 5 the carburettors by slot.
        bolt(0);
        const Bitmap* plug = picture(1075);
        const SDL_Rect plugSize = SizeOf(plug);
        // The plug hangs from its layout point, so (100, 80) puts its corner at (88, 60). It is
        // not clipped and lies over the bolts.
        images.Add("plug", plug, {layout.plug.x - 12, layout.plug.y - 20, plugSize.w, plugSize.h}, 11);
    }
    if (car.IsManifoldFitted()) {
        part("manifold", layout.manifold, 3);
        bolt(1);
        bolt(2);
    }
    for (int c = 0; c < slots && c < 3; ++c) {
        const EngineViewDosPart& carb = layout.carburetors[static_cast<std::size_t>(c)];
        if (!car.HasCarburetorAt(c) || carb.picture == 0)
            continue;
        part("carb_" + std::to_string(c), carb, c + 4);
        bolt(3 + c);
    }
}

} // namespace

EngineBayView::EngineBayView(Car& car, State& state, std::function<void()> close) {
    DialogConfig config;
    config.fillColor = {0, 0, 0, 255};
    // One zone over the whole 320 x 200 screen makes a click outside the picture close the view as
    // well.
    config.zones.emplace_back("close", "", 0, 0, 320, 200, true);
    config.onZoneClick = [close](Zone&) {
        if (close)
            close();
    };
    config.onClose = close;
    // The collector holds references to the config and to pictures_, so all images must be added
    // before the config is moved away below.
    ViewImages images(config, pictures_);
    // Without an asset manager the dialog still opens, with no images, and can be closed as usual.
    if (AssetManager* assets = state.GetAssetManager()) {
        config.font = assets->GetMainFont();
        if (assets->GetGame() != kGame2)
            BuildGame1(car, *assets, config, images);
        else if (IsGame2DosArt())
            BuildGame2Dos(car, *assets, config, images);
        else
            BuildGame2Amiga(car, *assets, config, images);
    }
    // The moved config still points at the bitmaps in pictures_, so the dialog must not be used
    // once the view is gone.
    dialog_ = std::make_unique<Dialog>(std::move(config));
}

// Defined here because the header only forward-declares Dialog and Bitmap, and unique_ptr needs
// the full types to delete them.
EngineBayView::~EngineBayView() = default;
