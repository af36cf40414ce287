#pragma once
// The local paper: a dated front page with three hot spots, and behind it the auto-parts and
// used-car classifieds, paged with strips at the sides. Clicking an ad buys a car (it drives
// into the garage) or a part (it joins the spares).
#include "data/GameRecords.h"
#include "gfx/Bitmap.h"
#include "gfx/Label.h"
#include "scene/Scene.h"
#include "scenes/NewspaperRules.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Car;
class CarShadow;
class Dialog;

class Newspaper : public Scene {
  public:
    struct AdPosition {
        int ad_index = 0;
        int top = 0;
        int bottom = 0; // exclusive
        bool is_car = false;
    };

    static constexpr int kAdsPerPage = 6;
    static constexpr int kPageHeight = kPaperPageHeight;
    static constexpr int kViewWidth = kAdsWidth;
    static constexpr int kAdsX = 64;

    Newspaper();
    ~Newspaper() override;

    void Init(bool debug) override;
    void Update(std::uint64_t deltaMs) override;
    void Draw() override;
    bool HandleEvent(const SDL_Event& event) override;
    std::vector<SDL_Rect> GetNavRects() override;

    // The front page and the page furniture.
    void InitCover();
    // Chooses and loads the front page of this visit and shows it; run on every entry.
    void PickFrontPage();
    void LoadFrontPage(int pictureId);
    void UpdateZones();
    void ReloadClassifieds();
    void UpdateDateLabel();

    // The classified ads.
    void LoadClassifieds();
    void InitPageAds();
    void CreateAllAdsSurface();
    void RefreshAdsView();
    int AdAtY(int y) const;
    void OnAdAreaClicked();
    void OnAdClicked(int entry);
    void ShowCarPurchaseDialog(int ad);
    void ShowCarViewDialog(int ad);
    void ShowPartPurchaseDialog(int ad);
    void CarPurchaseChoice(int value);
    void CarViewClosed();
    void PartPurchaseChoice(int value);
    // Writes the all-ads picture to a PNG, for looking at the layout by hand.
    void SaveAllAdsSurfacePng() const;

    // Part names from the loaded part ads (categories 0-4); empty when no ad sells it.
    std::string PartName(int category, int maker, int kind) const;
    std::string EngineName(int kind, int maker) const;
    std::string TransmissionName(int kind, int maker) const;
    std::string CarburetorName(int kind) const;
    std::string ManifoldName(int kind, int maker) const;
    std::string TireName(int kind) const;

    // What tests and the garage read.
    int GetPage() const { return page_; }
    int GetPartsPages() const { return partsPages_; }
    int GetCarPages() const { return carPages_; }
    int GetScroll() const { return scroll_; }
    int GetFrontPageIndex() const { return frontPageIndex_; }
    int GetFrontPagePicture() const { return frontPagePicture_; }
    int GetTotalHeight() const { return totalHeight_; }
    int GetPartsHeight() const { return partsHeight_; }
    SDL_Rect GetViewRect() const { return viewRect_; }
    const std::vector<CarMetadata_t>& GetCarAds() const { return carAds_; }
    const std::vector<int>& GetCarAdModelIds() const { return modelIds_; }
    const std::vector<ClassifiedAd>& GetPartAds() const { return partAds_; }
    const std::vector<AdPosition>& GetAdPositions() const { return adPositions_; }
    const Bitmap& GetAllAdsSurface() const { return allAds_; }
    const Bitmap& GetAdsArea() const { return adsArea_; }
    const Bitmap& GetFrontPage() const { return frontPage_; }
    const Label& GetDateLabel() const { return dateLabel_; }
    Dialog* GetCarPurchaseDialog() const { return carPurchaseDialog_.get(); }
    Dialog* GetCarViewDialog() const { return carViewDialog_.get(); }
    Dialog* GetPartPurchaseDialog() const { return partPurchaseDialog_.get(); }
    Bubble* GetBubble() const { return bubble_; }
    const std::string& GetBubbleText() const { return bubbleText_; }
    int GetChosenPaint() const { return chosenPaint_; }

  private:
    void GoToPage(int page);
    void CloseDialog(Dialog* dialog);
    void ShowPurchaseDialog(std::unique_ptr<Dialog>& slot, const std::string& title, int price, bool car);
    void ShowShortfall(int price);
    // The slot of the car that car ad `ad` sells in the State's cars for sale, or nullptr
    // when no car stands behind that ad.
    std::shared_ptr<Car>* ClassifiedCarOf(int ad);

    Bitmap frontPage_;
    Bitmap frontPageExtra_;
    std::string patchedDescription_;
    Bitmap leftMargin_;
    Bitmap rightMargin_;
    Bitmap adsArea_;
    Bitmap allAds_;
    SDL_Rect viewRect_{0, 0, kViewWidth, kPageHeight};
    Label dateLabel_;
    std::int32_t classifiedsEdition_ = 0;
    std::string dateString_;
    int frontPageIndex_ = 0;
    int frontPagePicture_ = 0;
    int lastFrontPageDay_ = -1;
    int page_ = 0;
    std::vector<CarMetadata_t> carAds_;
    std::vector<int> modelIds_;
    // Per car ad, the index of its car in the State's cars for sale (-1: none). The State
    // makes a car for every spec with ad text, the paper an ad for every one with a title,
    // so the two lists need not line up one to one.
    std::vector<int> classifiedCarIndex_;
    std::vector<ClassifiedAd> partAds_;
    int totalHeight_ = 0;
    int partsHeight_ = 0;
    int scroll_ = 0;
    int partsPages_ = 0;
    int carPages_ = 0;
    std::vector<AdPosition> adPositions_;
    std::unique_ptr<Dialog> carPurchaseDialog_;
    std::unique_ptr<Dialog> carViewDialog_;
    std::unique_ptr<Dialog> partPurchaseDialog_;
    std::unique_ptr<CarShadow> carViewShadow_;
    std::unique_ptr<Bitmap> carViewBand_;
    int chosenPaint_ = -1;
    // The ad and price the open purchase dialogs were made for.
    int carDialogAd_ = -1;
    int carDialogPrice_ = 0;
    int partDialogAd_ = -1;
    int partDialogPrice_ = 0;
    int lastDownX_ = 0;
    int lastDownY_ = 0;
    // Where the mouse is, for the wheel.
    int mouseX_ = 0;
    int mouseY_ = 0;
    Bubble* bubble_ = nullptr; // one of the scene's bubbles
    std::string bubbleText_;
};
