// Game 2's engine bay dialog, built afresh from the bay's state after every change: the car's
// parts at the places of game 2's engine views, screws cut by how far they are out, the hot
// zones in the order they take clicks, and the buttons of the art in use.
#include "garage/Garage.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "game/Car.h"
#include "game/PaintRamps.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/BayLayout.h"
#include "garage/Vl2BayRules.h"
#include "garage/Vl2TuneRules.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "gfx/HUD.h"
#include "ui/Dialog.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

using namespace garage;

// Both Amiga rectangles and the places below are in screen coordinates. The dialog runs from y 13
// to 184: the bay picture fills 13 to 150 and the controls fill 150 to 184.
constexpr SDL_Rect kAmigaDialog{8, 13, 304, 171};
// Parts and screws are cut to this rectangle, so none of them shows below y 124 (13 + 111),
// although the bay picture behind them goes on to 150.
constexpr SDL_Rect kAmigaCompartment{8, 13, 304, 111};
constexpr SDL_Rect kDosDialog{24, 0, 272, 190};
constexpr SDL_Rect kDosCompartment{32, 4, 184, 181};
constexpr int kScrewPicture = 6;
// DOS picture ids are kept 1000 above the library's own numbers; Vl2BayPicture takes the 1000 off
// again, so this one loads picture 186.
constexpr int kDosScrewPicture = 1186;
constexpr int kMachinePicture = 131;

// Converts without a check: a negative index would turn into a huge one, so callers must keep it
// in range.
std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

SDL_Rect ToSdl(const BayRect& r) {
    return {r.x, r.y, r.w, r.h};
}

// A missing picture gives a rectangle of no size at the same place, so a zone can still be built
// from it without a null check.
SDL_Rect SizeAt(const Bitmap* picture, int x, int y) {
    if (!picture)
        return {x, y, 0, 0};
    const SDL_Rect r = picture->GetSurfaceRect();
    return {x, y, r.w, r.h};
}

Zone MakeZone(const std::string& id, const char* text, const SDL_Rect& r) {
    return Zone(id, text, r.x, r.y, r.w, r.h, true);
}

// The id is what the dialog passes to onButtonPressed, and so to OnVl2BayButton; it must match the
// codes handled there.
ButtonConfig FacelessButton(const SDL_Rect& rect, const char* text, int id, bool cancel) {
    ButtonConfig button;
    button.rect = rect;
    button.text = text;
    button.id = id;
    button.isCancel = cancel;
    button.transparent = true;
    return button;
}

// A screw's height in the Amiga art.
int Vl2BayScrewHeight(int screwState) {
    return EngineViewScrewHeight(screwState);
}

// A DOS bolt's height: a placed slot's bolt that is out stands at full height.
int DosBoltHeight(int screwState, bool placed) {
    // Being placed matters only for a bolt that is out: 12 rows if its slot is placed, otherwise
    // 0, meaning no picture. Half out gives 8 and any other state 4.
    if (screwState == kVl2ScrewOut)
        return placed ? 12 : 0;
    return screwState == kVl2ScrewHalfOut ? 8 : 4;
}

const char* PartZoneText(int slot) {
    return slot == kVl2Engine ? "Engine" : slot == kVl2Manifold ? "Manifold" : "Carburetor";
}

// The Amiga layout of the bay's parts. A carburettor of a kind its manifold has no place for
// (a saved car, or a catalogue car whose spec pairs them so) would get no picture and no screws:
// it could never come off, and nothing under it either. Such a bay is laid out with the first
// kind the manifold does place, so every carburettor on the car can still be unscrewed.
EngineViewLayout Vl2AmigaLayout(int engineClass, int manifoldRow, int carburetorKind, int carburetorSlots,
                                const std::array<int, kVl2SlotCount>& slots) {
    // Empty slots don't count, so a bay without carburettors passes with its own kind. A placed
    // carburettor counts like a fitted one. The limit of 3 matches the carburettor items of the
    // layout.
    const auto placesAll = [&](const EngineViewLayout& layout) {
        for (int j = 0; j < std::min(carburetorSlots, 3); ++j)
            if (slots[At(kVl2Carburetor0 + j)] != kVl2Empty && !layout.items[At(kViewCarburetor0 + j)].shown)
                return false;
        return true;
    };
    // The real kind is tried first, so a pairing the manifold has places for is never redrawn as
    // another kind.
    const EngineViewLayout layout =
        BuildEngineViewLayout(engineClass, manifoldRow, carburetorKind, carburetorSlots);
    if (placesAll(layout))
        return layout;
    // The first kind from 0 to 2 that shows each fitted carburettor wins. Only the layout changes;
    // the car keeps its own kind.
    for (int kind = 0; kind < 3; ++kind) {
        EngineViewLayout placed = BuildEngineViewLayout(engineClass, manifoldRow, kind, carburetorSlots);
        if (placesAll(placed))
            return placed;
    }
    // If no kind fits, the first layout is used after all, and Vl2BayRebuild leaves out the
    // carburettors it doesn't show.
    return layout;
}

} // namespace

// Gathers what the layouts are looked up by. A part whose slot is placed is read from the held
// part, any other from the car, so the bay already shows a placed part of a different type.
// Without a car the result keeps its defaults.
Garage::Vl2BayInputs Garage::Vl2BayParts() const {
    Vl2BayInputs in;
    const Car* car = GetState().GetCurrentCar();
    if (!car)
        return in;
    const auto placed = [this](int slot) { return vl2Bay_.slots[At(slot)] == kVl2Placed; };
    const int engineType = placed(kVl2Engine) ? vl2HeldEngine_.type : car->GetEngineType();
    in.engineClass = EngineClassOfType(engineType);
    in.manifoldKind = placed(kVl2Manifold) ? vl2HeldManifold_.type : car->GetManifoldType();
    // The row and the number of carburettor slots both follow the manifold chosen above, so a
    // placed manifold also decides how many carburettor places are laid out.
    in.manifoldRow = ManifoldTableIndex(in.manifoldKind);
    in.carburetorSlots = CarburetorSlotsForManifold(in.manifoldKind);
    in.carburetorKind = car->GetCarburetor().type;
    // One kind serves the whole layout. The lowest placed slot overrides the car's kind: with
    // slots 1 and 2 placed, slot 1's type is used and the loop stops.
    for (int j = 0; j < 3; ++j)
        if (placed(kVl2Carburetor0 + j)) {
            in.carburetorKind = vl2HeldCarburetors_[At(j)].type;
            break;
        }
    return in;
}

// Finds a bay picture in the art in use, in the current car's paint. May return null, so callers
// check before drawing.
Bitmap* Garage::Vl2BayPicture(int id) {
    AssetManager* assets = GetState().GetAssetManager();
    if (!assets)
        return nullptr;
    if (IsGame2DosArt()) {
        // DOS pictures always need a paint ramp, so colour 0 stands in when there is no car. The
        // subtraction maps 1054 to picture 54, for example.
        const Car* car = GetState().GetCurrentCar();
        return assets->GetDosLib2Picture(id - 1000, GetPaintRamp(car ? car->GetColor() : 0), false);
    }
    const Asset request{kAssetPlain, 1, id, kGame2};
    if (const Car* car = GetState().GetCurrentCar())
        return assets->GetPaintedAsset(assets->GetLibP(kGame2), request, GetPaintRamp(car->GetColor()));
    return assets->GetAsset(request);
}

// The parts common to both arts. The callbacks capture this garage, so the dialog must not outlive
// it. Zone ids such as "wire", "screw_3" or "part_0" are the only thing a click passes on, so
// renaming one here means changing OnVl2BayClick too.
DialogConfig Garage::Vl2BayDialogFrame(const SDL_Rect& rect) {
    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = rect;
    config.fillColor = {0, 0, 0, 255};
    config.borderColor = {0, 0, 0, 0};
    config.onZoneHover = [this](Zone& zone) {
        if (hud_)
            hud_->SetText(zone.GetText());
    };
    config.onZoneClick = [this](Zone& zone) { OnVl2BayClick(zone.GetId()); };
    config.onButtonPressed = [this](int id) { OnVl2BayButton(id); };
    return config;
}

// Without a car the old dialog is left as it is. Otherwise a whole new config is filled and
// swapped in at the end, so no image or zone of the old state can linger.
void Garage::Vl2BayRebuild() {
    if (!GetState().GetCurrentCar())
        return;
    if (IsGame2DosArt()) {
        // The DOS art has its own coordinates, pictures and buttons, so it gets a separate build;
        // callers need only this method.
        Vl2DosBayRebuild();
        return;
    }
    const Vl2BayInputs in = Vl2BayParts();
    const EngineViewLayout layout =
        Vl2AmigaLayout(in.engineClass, in.manifoldRow, in.carburetorKind, in.carburetorSlots, vl2Bay_.slots);
    DialogConfig config = Vl2BayDialogFrame(kAmigaDialog);

    auto addWhole = [&](const std::string& name, int picture, const SDL_Rect& dest, int layer) {
        if (Bitmap* bitmap = Vl2BayPicture(picture))
            config.images[name] = DialogImage{bitmap, dest, layer, {0, 0, 0, 0}};
    };
    // The picture's full rectangle goes to ClipDialogImage, which fits it to the compartment. A
    // missing picture leaves the part out but doesn't stop the rebuild.
    auto addPart = [&](const std::string& name, int picture, int x, int y, int layer) {
        Bitmap* bitmap = Vl2BayPicture(picture);
        if (!bitmap)
            return;
        DialogImage image{bitmap, {0, 0, 0, 0}, layer, {0, 0, 0, 0}};
        ClipDialogImage(image, kAmigaCompartment, SizeAt(bitmap, x, y));
        config.images[name] = image;
    };
    auto slotState = [this](int slot) { return vl2Bay_.slots[At(slot)]; };
    // The screw number is both the index into the bay's screws and the end of the zone's id; the
    // slot is the part the screw holds.
    auto addScrew = [&](int screw, const Vl2BayScrew& at, int layer, int slot) {
        const int state = vl2Bay_.screws[At(screw)];
        const std::string name = "screw_" + std::to_string(screw);
        // A screw that is out is drawn only while its slot is placed. The zone below is added
        // either way, so the empty hole can still be clicked.
        if (state != kVl2ScrewOut || slotState(slot) == kVl2Placed) {
            const int h = Vl2BayScrewHeight(state);
            if (Bitmap* bitmap = Vl2BayPicture(kScrewPicture)) {
                DialogImage image{bitmap, {0, 0, 0, 0}, layer, {0, 0, 0, 0}};
                // The screw stands on row at.y and grows upwards: a height of 5 at y 50 covers
                // rows 46 to 50. Changing the height therefore never moves its foot.
                ClipDialogImage(image, kAmigaCompartment, {at.x, at.y - h + 1, 4, h});
                config.images[name] = image;
            }
        }
        // The zone is the same size whatever the screw's height: two pixels wider than the screw
        // on each side, from six rows above its foot to one below.
        config.zones.push_back(MakeZone(name, "A bolt", {at.x - 2, at.y - 6, 8, 8}));
    };

    addWhole("bay", 112, {8, 13, 304, 137}, 0);
    addWhole("controls", 113, {8, 150, 304, 34}, 1);
    // Must come before the wire, screws and parts: zones take clicks in the order they are added,
    // so the tune bolts win where they overlap something.
    if (vl2Toolbar_.tuning)
        AddVl2TuningImages(config, layout, in);

    const bool engine = slotState(kVl2Engine) != kVl2Empty;
    const bool manifold = slotState(kVl2Manifold) != kVl2Empty;
    if (engine) {
        const EngineViewItem& item = layout.items[kViewEngine];
        addPart("engine", item.picture, item.x, item.y, 2);
        // Attaching the wire only swaps the plug's picture, 11 for 10. The loose wire is drawn in
        // both cases, and the click zone stays at a fixed place.
        addPart("plug", vl2Bay_.wireAttached ? 11 : 10, layout.plug.x, layout.plug.y, 3);
        addPart("loose_wire", 7, layout.looseWire.x, layout.looseWire.y, 6);
        config.zones.push_back(MakeZone("wire", "Wires", {65, 107, 24, 17}));
    }
    if (manifold) {
        const EngineViewItem& item = layout.items[kViewManifold];
        addPart("manifold", item.picture, item.x, item.y, 4);
        // Manifold screws are numbered from 0 without an offset, while carburettor screws start at
        // Vl2BayFirstScrew of their slot. That keeps the names and state indices apart.
        for (std::size_t k = 0; k < layout.manifoldScrews.size() && k < 6; ++k)
            addScrew(static_cast<int>(k), layout.manifoldScrews[k], 7, kVl2Manifold);
    }
    const int carburetors = std::min(in.carburetorSlots, 3);
    for (int j = 0; j < carburetors; ++j) {
        const EngineViewItem& carb = layout.items[At(kViewCarburetor0 + j)];
        // A carburettor the layout doesn't show gets no picture, filter or screws, since its
        // coordinates mean nothing.
        if (slotState(kVl2Carburetor0 + j) == kVl2Empty || !carb.shown)
            continue;
        // Carburettors take layers 5 to 7, above the manifold's 4 and below the filters' 8 and
        // their own screws' 9.
        addPart("carb_" + std::to_string(j), carb.picture, carb.x, carb.y, j + 5);
        const EngineViewItem& filter = layout.items[At(kViewFilter0 + j)];
        if (filter.shown)
            addPart("filter_" + std::to_string(j), filter.picture, filter.x, filter.y, 8);
        const auto& screws = layout.carburetorScrews[At(j)];
        for (std::size_t k = 0; k < screws.size() && k < 2; ++k)
            addScrew(Vl2BayFirstScrew(kVl2Carburetor0 + j) + static_cast<int>(k), screws[k], 9,
                     kVl2Carburetor0 + j);
    }
    // Only an empty slot gets a part zone, as large as the picture that would stand there. A
    // filled slot is worked on through its screws and wire instead.
    auto partZone = [&](int slot, const EngineViewItem& item) {
        if (slotState(slot) == kVl2Empty)
            config.zones.push_back(MakeZone("part_" + std::to_string(slot), PartZoneText(slot),
                                            SizeAt(Vl2BayPicture(item.picture), item.x, item.y)));
    };
    // Last carburettor first, then manifold, then engine: the reverse of the drawing layers, so
    // where empty places overlap the one nearest the front takes the click.
    for (int j = carburetors - 1; j >= 0; --j)
        if (layout.items[At(kViewCarburetor0 + j)].shown)
            partZone(kVl2Carburetor0 + j, layout.items[At(kViewCarburetor0 + j)]);
    partZone(kVl2Manifold, layout.items[kViewManifold]);
    partZone(kVl2Engine, layout.items[kViewEngine]);

    config.buttons = {FacelessButton({49, 160, 38, 10}, "Tune", 0, false),
                      FacelessButton({136, 160, 47, 10}, "Parts", 1, false),
                      FacelessButton({232, 160, 38, 10}, "Done", 2, true)};
    SwapInVl2BayDialog(std::move(config));
}

void Garage::AddVl2TuningImages(DialogConfig& config, const EngineViewLayout& layout,
                                const Vl2BayInputs& in) {
    const Car* car = GetState().GetCurrentCar();
    // Bolt zones exist only while the machine stands still, the same condition OnVl2TuneBoltClick
    // checks. They are added even if the strip picture can't be loaded.
    if (Vl2ToolbarAtRest(vl2Toolbar_)) {
        const Vl2TuneAnchor anchor = FindVl2TuneAnchor(layout, in.carburetorSlots, in.manifoldRow);
        config.zones.push_back(MakeZone("tune_a", "A tune bolt", ToSdl(Vl2TuneBoltZone(anchor, false))));
        config.zones.push_back(MakeZone("tune_b", "A tune bolt", ToSdl(Vl2TuneBoltZone(anchor, true))));
    }
    Bitmap* strip = Vl2BayPicture(kMachinePicture);
    if (!strip)
        return;
    // Machine and notch are cut from the same strip picture by their source rectangles. Both
    // follow the toolbar's x, the notch also the tune, and its layer 21 puts it over the machine's
    // 20.
    const Vl2StripImage machine = Vl2MachineImage(vl2Toolbar_.x);
    if (machine.shown)
        config.images["machine"] = DialogImage{strip, ToSdl(machine.dest), 20, ToSdl(machine.source)};
    const Vl2StripImage notch = Vl2NotchImage(vl2Toolbar_.x, car ? car->GetGame2Tune() : 0);
    if (notch.shown)
        config.images["notch"] = DialogImage{strip, ToSdl(notch.dest), 21, ToSdl(notch.source)};
}

// Unlike the Amiga build, this one tries no other carburettor kind: a carburettor with picture 0
// is simply left out.
void Garage::Vl2DosBayRebuild() {
    const Car* car = GetState().GetCurrentCar();
    if (!car)
        return;
    const Vl2BayInputs in = Vl2BayParts();
    const EngineViewDosLayout layout =
        BuildEngineViewDosLayout(in.engineClass, in.manifoldRow, in.carburetorKind, in.carburetorSlots);
    DialogConfig config = Vl2BayDialogFrame(kDosDialog);
    const bool tuning = vl2Toolbar_.tuning;

    // Parts are cut to the compartment; the backdrop, toolbar and plug are passed unclipped and
    // keep their full size.
    auto add = [&](const std::string& name, int picture, int x, int y, int layer, bool clipped) {
        Bitmap* bitmap = Vl2BayPicture(picture);
        if (!bitmap)
            return;
        DialogImage image{bitmap, SizeAt(bitmap, x, y), layer, {0, 0, 0, 0}};
        if (clipped)
            ClipDialogImage(image, kDosCompartment, image.dest);
        config.images[name] = image;
    };
    auto slotState = [this](int slot) { return vl2Bay_.slots[At(slot)]; };
    const int carburetors = std::min(in.carburetorSlots, 3);

    add("backdrop", 1054, 24, 0, 0, false);
    add("toolbar", 1147, 224, 0, 0, false);
    // While tuning, no parts or zones are built at all. UpdateVl2Tuning draws the running engine
    // itself, and only the buttons below react.
    if (!tuning) {
        if (slotState(kVl2Engine) != kVl2Empty)
            add("engine", layout.engine.picture, layout.engine.x, layout.engine.y, 2, true);
        if (slotState(kVl2Manifold) != kVl2Empty)
            add("manifold", layout.manifold.picture, layout.manifold.x, layout.manifold.y, 3, true);
        for (int j = 0; j < carburetors; ++j) {
            const EngineViewDosPart& carb = layout.carburetors[At(j)];
            if (slotState(kVl2Carburetor0 + j) != kVl2Empty && carb.picture != 0)
                add("carb_" + std::to_string(j), carb.picture, carb.x, carb.y, j + 4, true);
        }
        for (int slot = 0; slot < kVl2SlotCount; ++slot) {
            if (slotState(slot) == kVl2Empty)
                continue;
            const int first = Vl2BayFirstScrew(slot);
            // The limit of 6 guards the bolt and screw arrays, whatever count the rules give for a
            // slot.
            for (int n = first; n < first + Vl2BayScrewCount(slot) && n < 6; ++n) {
                const BayPoint bolt = layout.bolts[At(n)];
                // A bolt at 0, 0 means the layout has no place for it, so it gets neither picture
                // nor zone.
                if (bolt.x == 0 && bolt.y == 0)
                    continue;
                const std::string name = "screw_" + std::to_string(n);
                const int k = DosBoltHeight(vl2Bay_.screws[At(n)], slotState(slot) == kVl2Placed);
                // The top k rows of the picture are shown, ending just above bolt.y: half out at y
                // 100 gives rows 92 to 99. The 24 is the dialog's left edge. With k 0 only the
                // picture is left out.
                if (k > 0)
                    if (Bitmap* bitmap = Vl2BayPicture(kDosScrewPicture))
                        config.images[name] =
                            DialogImage{bitmap, {bolt.x + 24, bolt.y - k, 8, k}, 10, {0, 0, 8, k}};
                // Sized for the tallest bolt: the zone starts 13 rows above bolt.y, one above a
                // 12-row bolt.
                config.zones.push_back(MakeZone(name, "A bolt", {bolt.x + 19, bolt.y - 13, 11, 16}));
            }
        }
        const BayPoint plug = layout.plug;
        if (slotState(kVl2Engine) != kVl2Empty) {
            // The two plug pictures need different offsets from the same point, and the zone moves
            // with them, unlike the fixed one in the Amiga art.
            if (vl2Bay_.wireAttached)
                add("plug", 1075, plug.x - 12, plug.y - 20, 11, false);
            else
                add("plug", 1074, plug.x - 9, plug.y - 22, 11, false);
            config.zones.push_back(MakeZone("wire", "Wires",
                                            vl2Bay_.wireAttached
                                                ? SDL_Rect{plug.x - 22, plug.y - 27, 21, 16}
                                                : SDL_Rect{plug.x - 19, plug.y - 29, 21, 16}));
        }
        auto partZone = [&](int slot, const EngineViewDosPart& part) {
            if (slotState(slot) == kVl2Empty && part.picture != 0)
                config.zones.push_back(MakeZone("part_" + std::to_string(slot), PartZoneText(slot),
                                                SizeAt(Vl2BayPicture(part.picture), part.x, part.y)));
        };
        for (int j = carburetors - 1; j >= 0; --j)
            partZone(kVl2Carburetor0 + j, layout.carburetors[At(j)]);
        partZone(kVl2Manifold, layout.manifold);
        partZone(kVl2Engine, layout.engine);
    }
    // Retard and Advance have ids of their own, 3 and 4, while Done keeps its place and id 2 in
    // both sets.
    if (tuning)
        config.buttons = {FacelessButton({157, 93, 22, 18}, "Retard", 3, false),
                          FacelessButton({157, 112, 22, 16}, "Advance", 4, false),
                          FacelessButton({241, 89, 42, 11}, "Done", 2, true)};
    else
        config.buttons = {FacelessButton({241, 30, 42, 11}, "Tune", 0, false),
                          FacelessButton({241, 149, 42, 11}, "Parts", 1, false),
                          FacelessButton({241, 89, 42, 11}, "Done", 2, true)};
    SwapInVl2BayDialog(std::move(config));
}

void Garage::SwapInVl2BayDialog(DialogConfig config) {
    // Both flags must be read before the assignment below destroys the old dialog. dialog_ is a
    // plain pointer, so if it pointed at the old bay it has to be set to the new one or it would
    // dangle. A bay that was neither modal nor open stays hidden.
    const bool wasModal = vl2BayDialog_ && dialog_ == vl2BayDialog_.get();
    const bool wasOpen = vl2BayDialog_ && vl2BayDialog_->IsOpen();
    vl2BayDialog_ = std::make_unique<Dialog>(std::move(config));
    // The garage's speech bubbles stay: a rebuild is no new dialog to the player. Under an
    // open spare list the bay stays on show too.
    if (wasModal)
        dialog_ = vl2BayDialog_.get();
    if (wasModal || wasOpen)
        vl2BayDialog_->Show();
}
