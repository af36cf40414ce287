// The road view of the racing object: each frame's facts are gathered once, then the
// painters draw the road, the scenery, the opponent and the start into the race surface.
#include "race/Racing.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "game/State.h"
#include "gfx/HUD.h"
#include "race/RaceGauges.h"
#include "race/RaceSettings.h"

#include <algorithm>

namespace {

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

} // namespace

// Copies the facts of the moment into frame_, framePictures_ and drawState_, which the painters
// called below work from. The pictures, rows and road are borrowed pointers into this object or
// the asset manager, so they must stay alive while the frame is painted. UpdateViewStates calls
// this last, once the view states are new.
void Racing::RefreshFrame() {
    const AssetManager* assets = Assets();
    RaceFrame& f = frame_;
    // Each refresh starts without a row limit, so one set while painting the previous frame does
    // not cut into this one.
    f.target = RaceTarget{surface, kNoRowLimit};
    f.rows = &rows;
    f.road = &road;
    f.player = viewPlayer;
    f.opponent = viewOpponent;
    // The value 1 is game 2, as the gauge methods below show by choosing the game 2 dials for it.
    // Without a manager the game counts as 0.
    f.game = assets ? assets->GetGame() : 0;
    f.dosArt = GetDosArtMode();
    f.simRaceType = sim.GetSimRaceType();
    f.aqueduct = aqueduct;
    f.cruising = cruising;
    f.flyby = flyby;
    f.hillOcclusion = assets && const_cast<AssetManager*>(assets)->HillOcclusion();
    f.fallCounter = fallCounter;
    f.fallSide = sim.FallSide();
    f.simState = sim.State();
    f.countdown = sim.Countdown();
    f.startSegment = sim.StartSegment();
    f.playerSpeed = sim.Player().speed;
    f.simPlayerSegment = sim.Player().segment;
    f.simOpponentSegment = sim.Opponent().segment;
    f.opponentPresent = opponentPresent;
    f.opponentView = sim.ViewState();
    f.opponentHidden = sim.OpponentHidden();
    f.startLightRows = startLightRows;
    f.objectMask = RaceObjectMask();
    f.channel = &channel;
    f.camHeight = aqueductCamHeight;
    f.tumbleRoll = sim.TumbleRoll();
    f.tumbleBounce = sim.TumbleBounce();

    RacePictures& p = framePictures_;
    p.backdrop = backdropPicture.get();
    p.horizon = horizonPicture.get();
    p.startPanel = startLightPicture.get();
    p.archBannerA = roadPictureA.get();
    p.archBannerB = roadPictureB.get();
    p.archBannerC = roadPictureC.get();
    // Game 2's pictures, also used by a grudge run in game 1 when game 2's library is there.
    const bool game2Library = assets && assets->IsGameLoaded(kGame2);
    // Gives null when game 2's library is not loaded, so the assignments below need only test the
    // kind of race.
    auto game2Picture = [&](int id) { return game2Library ? GetGame2Picture(id) : nullptr; };
    p.game2Backdrop = f.Game2RoadView() ? game2Picture(285) : nullptr;
    p.game2Panel = f.game == 1 ? game2Picture(289) : nullptr;
    p.game2PanelLights = f.game == 1 ? game2Picture(290) : nullptr;
    p.lightPost = f.Grudge() ? game2Picture(291) : nullptr;
    for (int i = 0; i < 4; ++i)
        p.starter[static_cast<std::size_t>(i)] = f.game == 1 ? game2Picture(292 + i) : nullptr;
    for (std::size_t i = 0; i < 3; ++i)
        p.hazards[i] = hazardSprites[i].get();
    p.destination = destinationPicture.get();
    p.destinationAnimation = destinationAnimation;
    p.roadsideCount = roadsideCount;
    // Copies the full arrays, not just roadsideCount entries, so pointers from a longer earlier
    // table cannot linger in the frame.
    for (std::size_t i = 0; i < kRoadsideKinds; ++i) {
        p.roadside[i] = roadsideSprites[i].get();
        p.roadsideAnimation[i] = roadsideAnimations[i];
    }
    p.roadsideRects = &roadsideRects;
    // The palette is fetched once and then kept. An empty result is asked for again at the next
    // refresh.
    if (p.racePalette.empty() && game2Library)
        p.racePalette = assets->GetAssetPalette(Asset{kAssetPlain, 1, 274, 1});
    // The opponent has 13 views, 0 to 12, the same range DrawAqueductOpponent accepts.
    for (int v = 0; v < 13; ++v)
        p.opponent[static_cast<std::size_t>(v)] = OpponentSprite(v);
    // Outside an aqueduct race the slots are set to null, so no shapes stay behind from an earlier
    // one.
    for (int k = 0; k < kAqueductShapeKinds; ++k)
        p.aqueduct[static_cast<std::size_t>(k)] =
            f.aqueduct && game2Library ? game2Picture(AqueductShapeId(k)) : nullptr;
    f.backdropId = backdropId;
    p.mirrorPicture = mirrorPicture.get();
    const bool dosArt = f.dosArt != 0;
    p.mirrorRoadBackdrop = f.game == 1 && !dosArt ? game2Picture(288) : nullptr;
    if (!dosArt && assets) {
        // The two signs have neighbouring ids: 68 and 69 in game 2, 43 and 44 in game 1.
        const int first = f.game == 1 ? 68 : 43;
        for (int i = 0; i < 2; ++i)
            p.mirrorSigns[static_cast<std::size_t>(i)] =
                const_cast<AssetManager*>(assets)->GetAsset({kAssetPlain, 1, first + i, f.game});
    }
    p.dosMirrorBackdrop = f.Game1Dos() ? DosPicture(9) : nullptr;
    if (!p.dosPicture)
        p.dosPicture = [this](int id) -> const Bitmap* { return DosPicture(id); };
    p.dosShapeSets = &dosShapeSets;
    p.dosShapes = &dosSpanShapes;
    f.pictures = &p;

    // These three values make a round trip: they are copied in here, the painters may change them,
    // and KeepFrameState copies them back. A change that is not copied back is lost at the next
    // refresh, because the members overwrite it.
    drawState_.backdropBottomRow = backdropRow;
    drawState_.panelSlide = game2StartLightState;
    drawState_.starterSegment = game2StartLightTick;
    f.state = &drawState_;
    // The three hooks are installed together on the first refresh, so testing one is enough. They
    // capture this and read frame_ when called, so they see the current frame, but the racing
    // object must not move once they are set.
    if (!frameHooks_.game1DosRoadside) {
        // The roadside pass may have set a row limit for this row.
        frameHooks_.game1DosRoadside = [this](int row) {
            rowLimit = frame_.target.rowLimit;
            DrawGame1DosRoadside(row);
        };
        frameHooks_.game2DosRoadside = [this](int row) {
            rowLimit = frame_.target.rowLimit;
            DrawGame2DosRoadside(row);
        };
        frameHooks_.aqueductOpponent = [this](int viewState) { DrawAqueductOpponent(viewState); };
    }
    f.hooks = &frameHooks_;
}

// What the painters changed that the racing object keeps.
void Racing::KeepFrameState() {
    backdropRow = drawState_.backdropBottomRow;
    game2StartLightState = drawState_.panelSlide;
    game2StartLightTick = drawState_.starterSegment;
    rowLimit = frame_.target.rowLimit;
}

// This and the three helpers after it put the current rowLimit into their target. That is why the
// roadside hooks copy the frame's limit into rowLimit before they draw.
void Racing::PutPixel(SDL_Surface* target, int x, int y, RaceColor colour) const {
    PutRacePixel(RaceTarget{target, rowLimit}, x, y, colour);
}

void Racing::BlitSprite(const Bitmap* bitmap, int x, int y, bool anchorRight, bool anchorBottom, int srcX,
                        int srcY, int w, int h) const {
    BlitRaceSprite(RaceTarget{surface, rowLimit}, bitmap, x, y, anchorRight, anchorBottom, srcX, srcY, w, h);
}

void Racing::FillPolygon(const int* xs, const int* ys, int count, RaceColor colour,
                         const SDL_Rect* clip) const {
    FillRacePolygon(RaceTarget{surface, rowLimit}, xs, ys, count, colour, clip);
}

void Racing::DrawLine(const RaceLine& line, RaceColor colour, const SDL_Rect& clip) const {
    DrawRaceLine(RaceTarget{surface, rowLimit}, line, colour, clip);
}

// Only the car's lateral position is used; the depth and relative heading must already be worked
// out by the caller.
int Racing::ProjectX(const vlrace::CarState& car, int depth, int relHeading, int lateral) const {
    return ::ProjectX(car.lateral, depth, relHeading, lateral);
}

// The fall drop is added to the arguments here, so callers pass heights as if the car were on the
// road.
int Racing::ProjectY(int depth, int relElevation, int height) const {
    const AssetManager* assets = Assets();
    return ::ProjectY(assets ? assets->GetGame() : 0, depth, relElevation, height, GetFallDrop());
}

// Turns the simulation's last two states into the states the view is drawn from, then refreshes
// the frame. It has to come before ProjectRows and the painters, or they would work from the
// previous view.
void Racing::UpdateViewStates() {
    ViewStateInput in;
    in.player = sim.Player();
    in.opponent = sim.Opponent();
    in.prevPlayer = prevPlayer;
    in.prevOpponent = prevOpponent;
    in.hasPrevious = hasPrevious;
    const AssetManager* assets = Assets();
    // A flyby is shown without interpolation, as is a race with smooth racing turned off or
    // without a manager.
    in.interpolate = !flyby && assets && const_cast<AssetManager*>(assets)->SmoothRacing();
    // The share of a tick that has built up since the last step: an accumulator at a quarter of
    // the tick length gives 0.25, a view a quarter of the way through the tick.
    in.tickFraction = stepAccumulator / TickLength();
    in.fallCounter = fallCounter;
    in.fallSide = sim.FallSide();
    ComputeViewStates(in, viewPlayer, viewOpponent);
    RefreshFrame();
}

void Racing::ClearView() {
    ::ClearView(frame_);
}

// Fills rows from viewPlayer and returns the top row, which the painters below take as their top
// argument. frame_ points at the same rows, so no further refresh is needed for them to see the
// result.
int Racing::ProjectRows() {
    const AssetManager* assets = Assets();
    const int top = ::ProjectRows(rows, viewPlayer, road, sim.GetSimRaceType(),
                                  assets ? assets->GetGame() : 0, fallCounter);
    return top;
}

// An aqueduct race does not count as the game 2 road view, even if the simulation reports that
// race type.
bool Racing::IsGame2RoadView() const {
    return sim.GetSimRaceType() == vlrace::kSimRoadGame2 && !aqueduct;
}

// The state is kept straight after painting, so that the backdrop row, start light values and row
// limit survive the next refresh.
void Racing::DrawRoadRows(int top, int onlyRow) {
    ::DrawRoadRows(frame_, top, onlyRow);
    KeepFrameState();
}

void Racing::DrawBackdrop(int y) {
    ::DrawBackdrop(frame_, y);
    KeepFrameState();
}

// Does not call KeepFrameState, so changes this painter makes to the shared values stay in the
// frame until a later painter keeps them.
void Racing::DrawTownBlocks(int top) {
    ::DrawTownBlocks(frame_, top);
}

void Racing::DrawRoadsideObjects(int top) {
    ::DrawRoadsideObjects(frame_, top);
    KeepFrameState();
}

void Racing::DrawOpponent(int top) {
    ::DrawOpponent(frame_, top);
}

void Racing::DrawStartLights() {
    ::DrawStartLights(frame_);
    KeepFrameState();
}

int Racing::StartLampState(int column) const {
    return ::StartLampState(frame_, column);
}

void Racing::DrawStarter(int viewIndex, int x, int y, bool useY, const SDL_Rect& clip) {
    ::DrawStarter(frame_, viewIndex, x, y, useY, clip);
}

// The palette comes from game 2's library and stays empty without it, so callers supply a fallback
// colour that suits their drawing.
RaceColor Racing::RacePaletteColor(int index, RaceColor fallback) const {
    return PaletteRaceColor(framePictures_.racePalette, index, fallback);
}

void Racing::CopyMirrorToDoor() {
    CopyMirrorToDoorSpans(surface);
}

// Clears the text area first so that the old gear does not show through. The staging text goes on
// the same row, at x 104, and only while the simulation is staging. Cruising shows no gear text.
void Racing::DrawGearText() {
    if (!hud || cruising)
        return;
    const std::string text = GearText(IsAutomatic(), sim.Player().gear);
    hud->Clear();
    hud->DrawTextAt(6, 0, text);
    if (sim.IsStaging())
        hud->DrawTextAt(104, 0, kStagingText);
    hud->Draw();
}

void Racing::DrawNeedleLine(SDL_Renderer* renderer, int x, int y, int value) const {
    if (!renderer || needleTable.empty())
        return;
    // A negative entry turns into a huge unsigned number here, so the single size test below
    // refuses values off either end of the table.
    const auto entry = static_cast<std::size_t>(NeedleEntryForValue(value));
    if (entry >= needleTable.size())
        return;
    // The table holds both ends of the needle as offsets, so the tachometer and speedometer share
    // it and differ only in the x and y they pass.
    const NeedleLine& n = needleTable[entry];
    DrawGaugeLine(renderer, {x + n.x1, y + n.y1, x + n.x2, y + n.y2}, SDL_Color{96, 64, 0, 255});
}

void Racing::DrawGame1DosGauge(SDL_Renderer* renderer, int x, int value) const {
    GaugeLine line;
    // The line is drawn only if the block yields one for this value; otherwise the gauge has no
    // needle in this frame.
    if (Game1DosGaugeLine(dosGaugeBlockA, x, value, line))
        DrawGaugeLine(renderer, line, SDL_Color{255, 85, 85, 255});
}

void Racing::DrawGame2Dial(SDL_Renderer* renderer, int dial, int value) const {
    if (!renderer || !vl2Gauges.IsLoaded())
        return;
    // The dials are stored in pairs, one pair per variant: dial 1 of variant 2 is number 1 + 2 * 2
    // = 5. The needle's rows count from the dashboard's top, so 100 is added to reach screen rows.
    const vlrace::Vl2Gauges::Line l = vl2Gauges.NeedleAt(dial + 2 * gaugeVariant, value);
    DrawGaugeLine(renderer, {l.x1, l.y1 + 100, l.x2, l.y2 + 100}, SDL_Color{96, 64, 0, 255});
}

void Racing::DrawGame2DosGauge(SDL_Renderer* renderer, bool tachometer) const {
    GaugeLine line;
    // Reads rpm or speed straight from the simulation, unlike the other gauge methods, which are
    // handed a value. Both readings use the same two data blocks and the car's gauge variant.
    const bool ok =
        tachometer
            ? Game2DosTachometerLine(dosGaugeBlockB, dosGaugeBlockC, gaugeVariant, sim.Player().rpm, line)
            : Game2DosSpeedometerLine(dosGaugeBlockB, dosGaugeBlockC, gaugeVariant, sim.Player().speed, line);
    if (ok)
        DrawGaugeLine(renderer, line, SDL_Color{170, 170, 170, 255});
}

void Racing::DrawTachometer(SDL_Renderer* renderer) {
    const AssetManager* assets = Assets();
    // Scales rpm to needle steps by whole division, so 6450 rpm gives 150 and up to 42 rpm more
    // makes no difference. The game 2 DOS gauge takes the unscaled rpm instead.
    const int value = sim.Player().rpm / 43;
    if (assets && assets->GetGame() == 1) {
        if (IsGame2DosArt())
            DrawGame2DosGauge(renderer, true);
        else
            DrawGame2Dial(renderer, 1, value);
    } else if (IsGame1DosArt()) {
        DrawGame1DosGauge(renderer, 145, value);
    } else {
        DrawNeedleLine(renderer, 145, 129, value);
    }
}

void Racing::DrawSpeedometer(SDL_Renderer* renderer) {
    const AssetManager* assets = Assets();
    // Speed needs no scaling and is used directly as the needle value. The choice of gauge follows
    // DrawTachometer, with dial 0 instead of 1 and the needle placed at x 196 instead of 145.
    const int value = sim.Player().speed;
    if (assets && assets->GetGame() == 1) {
        if (IsGame2DosArt())
            DrawGame2DosGauge(renderer, false);
        else
            DrawGame2Dial(renderer, 0, value);
    } else if (IsGame1DosArt()) {
        DrawGame1DosGauge(renderer, 196, value);
    } else {
        DrawNeedleLine(renderer, 196, 129, value);
    }
}
