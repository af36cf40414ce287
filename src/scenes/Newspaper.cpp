/*
 * Runs a paper whose page 0 is the cover; pages 1 to partsPages_ hold part ads and the carPages_
 * after them car ads. Zone clicks go through GoToPage, and UpdateZones turns page_ into the
 * visible bitmaps and enabled zones, so it has to run after a change of page_ or of a picture.
 * Update compares the edition and the date with the State's and reloads what changed. The name
 * methods at the end look part titles up in the loaded ads.
 */
#include "scenes/Newspaper.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/GameCalendar.h"
#include "data/GameTexts.h"
#include "data/LibPRules.h"
#include "game/CarShadow.h"
#include "game/PartTables.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "scene/SceneLayout.h"
#include "ui/Dialog.h"

#include <algorithm>

namespace {

// Hit-tested in this order; "ads_area" is added by the classifieds.
constexpr const char* kZonesToml = R"([[zones]]
id = "auto_parts"
text = "Auto Parts"
rect = [0, 0, 320, 32]

[[zones]]
id = "used_cars"
text = "Used Cars"
rect = [0, 33, 320, 33]

[[zones]]
id = "back_to_garage"
text = "Go to the garage"
rect = [0, 66, 320, 125]

[[zones]]
id = "back_to_garage3"
text = "Go to the garage"
rect = [257, 144, 63, 46]

[[zones]]
id = "previous"
text = "Previous page"
rect = [0, 0, 64, 190]

[[zones]]
id = "next"
text = "Next page"
rect = [256, 0, 64, 190]

[[zones]]
id = "back_to_garage2"
text = "Go to the garage"
rect = [0, 199, 320, 125]
)";

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

GameId RunningGame() {
    AssetManager* assets = Assets();
    return assets ? assets->GetGame() : kGame1;
}

Asset NewspaperBackgroundAsset() {
    return RunningGame() == kGame2 ? LibPAsset(32, kGame2) : LibPAsset(5, kGame1);
}

Asset AdPageFrameAsset() {
    return RunningGame() == kGame2 ? LibPAsset(102, kGame2) : LibPAsset(177, kGame1);
}

} // namespace

Newspaper::Newspaper() : Scene(NewspaperBackgroundAsset(), 0) {
    zones_ = SceneLayout::Load(kZonesToml);
    // Wraps a page choice as a click handler. `choose` runs at the click, not here, because the
    // page counts are known only after the classifieds are loaded and page_ keeps changing. It is
    // captured by value since the parameter is gone by then, and clicks are ignored unless the
    // scene is fully faded in.
    auto page = [this](auto choose) {
        return [this, choose] {
            if (fadeState_ != FADE_SHOWN)
                return;
            GoToPage(choose());
        };
    };
    GetZone("auto_parts").onClick = page([] { return 1; });
    // The first page after the parts: with 3 parts pages this is page 4.
    GetZone("used_cars").onClick = page([this] { return partsPages_ + 1; });
    GetZone("previous").onClick = page([this] { return PreviousPaperPage(page_, partsPages_ + carPages_); });
    GetZone("next").onClick = page([this] { return NextPaperPage(page_, partsPages_ + carPages_); });
    for (const char* id : {"back_to_garage", "back_to_garage3", "back_to_garage2"})
        GetZone(id).onClick = [this] {
            if (fadeState_ == FADE_SHOWN)
                GetState().SetScene(SCENE_GARAGE);
        };

    bubbles_.push_back(std::make_unique<Bubble>(GetGameText(1), 0, false));
    bubbles_.back()->SetVisible(false);
    bubble_ = bubbles_.back().get();
}

Newspaper::~Newspaper() {
    dialog_ = nullptr;
}

void Newspaper::GoToPage(int page) {
    page_ = page;
    scroll_ = 0;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Page: %d of %d", page_, partsPages_ + carPages_);
    UpdateZones();
}

void Newspaper::Init(bool debug) {
    Scene::Init(debug);
    InitCover();
    ReloadClassifieds();
}

void Newspaper::InitCover() {
    AssetManager* assets = Assets();
    Bitmap* frame = assets ? assets->GetAsset(AdPageFrameAsset()) : nullptr;
    // Cuts one 64-pixel half out of the 128-pixel frame: source 0 goes to x 0 and source 64 to x
    // 256, leaving 64 to 255 for the ads. After the crop the strip starts at 0, so the source rect
    // does too.
    auto margin = [frame](Bitmap& bitmap, int x, int sourceX) {
        bitmap = frame ? *frame : Bitmap(128, 190, 32);
        bitmap.SetPosition(x, 0);
        bitmap.Crop({sourceX, 0, 64, kPageHeight});
        bitmap.SetSourceRect({0, 0, 64, kPageHeight});
        bitmap.SetSize(64, kPageHeight);
        bitmap.UpdateTexture();
        bitmap.SetVisible(false);
    };
    margin(leftMargin_, 0, 0);
    margin(rightMargin_, 256, 64);

    LoadFrontPage(FrontPagePicture(RunningGame(), 0));

    dateLabel_.Init(assets ? assets->GetMainFont() : nullptr, IsDosArt() ? 97 : 0, IsDosArt() ? 121 : 120,
                    0x202020);
    dateString_ = GetState().GetDateString();
    UpdateDateLabel();
}

void Newspaper::UpdateDateLabel() {
    if (IsDosArt())
        dateLabel_.SetText(dateString_, false, 0);
    else
        dateLabel_.SetText("  " + dateString_ + "  ", true, 320);
}

void Newspaper::LoadFrontPage(int pictureId) {
    frontPagePicture_ = pictureId;
    AssetManager* assets = Assets();
    const GameId game = RunningGame();
    Bitmap* picture = assets ? assets->GetAsset(LibPAsset(pictureId, game)) : nullptr;
    frontPage_ = picture ? *picture : Bitmap();
    frontPage_.SetPosition(0, 136);
    // Set without regard to the page, so UpdateZones must follow, as it does in PickFrontPage.
    frontPage_.SetVisible(picture != nullptr);
    if (IsGame2DosArt() && assets) {
        if (Bitmap* extra = assets->GetDosLib2Picture(188, Palette12{}, false)) {
            frontPageExtra_ = *extra;
            frontPageExtra_.SetPosition(0, 167);
            frontPageExtra_.SetVisible(true);
        }
    }
}

void Newspaper::PickFrontPage() {
    page_ = 0;
    scroll_ = 0;
    State& state = GetState();
    AssetManager* assets = Assets();
    const GameId game = RunningGame();
    const int day = GameDayFromTicks(static_cast<std::uint32_t>(state.GetElapsedTicks()));
    // Game 2's index is computed from the day. Game 1 with DOS art draws a new one only when the
    // day has changed, so further calls on that day keep it. Otherwise each call moves on by one
    // and wraps to 0 after the last.
    if (game == kGame2) {
        frontPageIndex_ = Game2FrontPageIndex(day);
    } else if (assets && assets->UsesDosArt()) {
        if (day != lastFrontPageDay_) {
            lastFrontPageDay_ = day;
            frontPageIndex_ = DrawGame1DosFrontPage(frontPageIndex_, GetRandomEngine());
        }
    } else {
        frontPageIndex_ = (frontPageIndex_ + 1) % FrontPageCount(kGame1);
    }
    LoadFrontPage(FrontPagePicture(game, frontPageIndex_));
    UpdateZones();
}

void Newspaper::UpdateZones() {
    const bool front = page_ == 0;
    if (background_)
        background_->SetVisible(front);
    frontPage_.SetVisible(front && frontPage_.GetSurface() != nullptr);
    dateLabel_.SetVisible(front);
    frontPageExtra_.SetVisible(front && IsGame2DosArt() && frontPageExtra_.GetSurface() != nullptr);
    leftMargin_.SetVisible(!front);
    rightMargin_.SetVisible(!front);
    adsArea_.SetVisible(!front);

    SetZoneEnabled("auto_parts", front);
    SetZoneEnabled("used_cars", front);
    SetZoneEnabled("back_to_garage", front);
    // This zone lies inside "next" and is found first because it is listed earlier: a click at
    // (300, 150) goes to the garage, one at (300, 100) turns the page.
    SetZoneEnabled("back_to_garage3", !front);
    SetZoneEnabled("previous", !front);
    SetZoneEnabled("next", !front);
    SetZoneEnabled("ads_area", !front);
    RefreshAdsView();
}

void Newspaper::ReloadClassifieds() {
    LoadClassifieds();
    InitPageAds();
    CreateAllAdsSurface();
    // Noting the edition keeps Update from reloading again on its next run.
    classifiedsEdition_ = GetState().GetClassifiedsEdition();
    // Comes last since it switches "ads_area", which the classifieds add.
    UpdateZones();
}

void Newspaper::Update(std::uint64_t deltaMs) {
    Scene::Update(deltaMs);
    State& state = GetState();
    if (classifiedsEdition_ != state.GetClassifiedsEdition())
        ReloadClassifieds();
    const std::string date = state.GetDateString();
    if (date != dateString_) {
        dateString_ = date;
        UpdateDateLabel();
    }
}

void Newspaper::Draw() {
    Scene::Draw();
    // Drawn from back to front: the extra picture covers the front page, and dialog and bubbles
    // lie over both. The cast gives the list one element type.
    for (Bitmap* bitmap : {&frontPage_, &frontPageExtra_, static_cast<Bitmap*>(&dateLabel_), &leftMargin_,
                           &adsArea_, &rightMargin_})
        if (bitmap->IsVisible())
            bitmap->Draw();
    if (dialog_ && dialog_->IsOpen())
        dialog_->Draw();
    for (auto& bubble : bubbles_)
        bubble->Draw();
}

bool Newspaper::HandleEvent(const SDL_Event& event) {
    // An open dialog takes each event, so the page below neither scrolls nor turns.
    if (dialog_ && dialog_->IsOpen())
        return dialog_->HandleEvent(event);
    if (event.type == SDL_MOUSEMOTION) {
        mouseX_ = event.motion.x;
        mouseY_ = event.motion.y;
    }
    if (event.type == SDL_MOUSEWHEEL && page_ > 0) {
        // The test uses the pointer's place from the last motion or press. Turning the wheel up
        // lowers scroll_; a purely sideways turn leaves it as it is but is still taken.
        if (mouseX_ >= kAdsX && mouseX_ <= 255 && mouseY_ >= 0 && mouseY_ <= 189) {
            if (event.wheel.y > 0)
                scroll_ -= 20;
            else if (event.wheel.y < 0)
                scroll_ += 20;
            RefreshAdsView();
            return true;
        }
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        lastDownX_ = mouseX_ = event.button.x;
        lastDownY_ = mouseY_ = event.button.y;
    }
    return Scene::HandleEvent(event);
}

std::vector<SDL_Rect> Newspaper::GetNavRects() {
    std::vector<SDL_Rect> rects;
    for (const Zone& zone : zones_)
        if (zone.IsEnabled() && zone.GetId() != "ads_area")
            rects.push_back(zone.GetRect());
    if (page_ != 0) {
        const int viewTop = viewRect_.y;
        for (const AdPosition& position : adPositions_) {
            // Ads are placed in scroll coordinates; the part within the view is cut out and
            // shifted by viewTop. With viewTop 100, an ad from 80 to 160 gives a rect at y 0, 60
            // high, and one ending at 90 gives none.
            const int t = std::max(position.top, viewTop);
            const int b = std::min(position.bottom, viewTop + kPageHeight);
            if (t < b)
                rects.push_back({kAdsX, t - viewTop, kViewWidth, b - t});
        }
    }
    return rects;
}

std::string Newspaper::PartName(int category, int maker, int kind) const {
    if (category < kPartEngine || category > kPartTires)
        return "";
    const std::vector<PartCatalogueRow>& rows = PartCatalogueRows();
    // Row i of the catalogue and ad i are taken as the same part, so the two lists must keep the
    // same order. The first match wins, and while no ads are loaded the result is empty.
    for (std::size_t i = 0; i < rows.size() && i < partAds_.size(); ++i)
        if (PartRowMatches(rows[i], category, maker, kind))
            return partAds_[i].title;
    return "";
}

std::string Newspaper::EngineName(int kind, int maker) const {
    // PartName takes the maker before the kind, the reverse of the order here.
    return PartName(kPartEngine, maker, kind);
}

std::string Newspaper::TransmissionName(int kind, int maker) const {
    return PartName(kPartTransmission, maker, kind);
}

std::string Newspaper::CarburetorName(int kind) const {
    return PartName(kPartCarburetor, kMakerAny, kind);
}

std::string Newspaper::ManifoldName(int kind, int maker) const {
    return PartName(kPartManifold, maker, kind);
}

std::string Newspaper::TireName(int kind) const {
    return PartName(kPartTires, kMakerAny, kind);
}
