// The used-car ads and the cars for sale behind them when the game's data has a car ad with
// a title but no text: the State sells no car for it, and every other ad still sells its own.
#include "scenes/Newspaper.h"

#include "game/Car.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using testsupport::SceneHarness;
using testsupport::SceneHarnessOptions;

// Game 2's data with the first line of the first car ad emptied, which ends that ad's text
// right after its title.
void WriteFolderWithBareFirstAd(const std::filesystem::path& folder) {
    testsupport::GameFolderOptions options;
    options.game = 2;
    options.pictures = 375;
    // The patch is called with a file's name and its bytes, and it leaves everything but VL2_data
    // as generated.
    options.patch = [](const std::string& name, std::vector<unsigned char>& bytes) {
        if (name != "VL2_data")
            return;
        constexpr std::size_t kAdsAt = 2268;
        // The first zero at or after the offset ends the title, and the byte after it begins the
        // first line of text. Zeroing that byte puts two zeros in a row: "FORD", 0, "RUNS", 0
        // would become "FORD", 0, 0, "UNS", 0, so the text is read as empty.
        const auto end = std::find(bytes.begin() + kAdsAt, bytes.end(), 0);
        ASSERT_NE(end, bytes.end());
        *(end + 1) = 0;
    };
    testsupport::WriteGameFolder(folder, options);
}

class NewspaperCarAds : public ::testing::Test {
  protected:
    void SetUp() override {
        harness = std::make_unique<SceneHarness>(SceneHarnessOptions{2, false});
        WriteFolderWithBareFirstAd(folder.path());
        // The harness comes up on the generated folder first, then Init loads the State again from
        // the patched one. The newspaper is fetched only after that, so the pointer belongs to the
        // patched data.
        GetState().Init(false, folder.path().string(), true, 1, false);
        // More than enough money, so a purchase that fails cannot be blamed on the price.
        GetState().SetBankroll(100000);
        paper = GetState().GetNewspaper();
        ASSERT_NE(paper, nullptr);
        harness->Enter(SCENE_NEWSPAPER);
        ASSERT_EQ(harness->CurrentScene(), paper);
    }
    void ClickZone(const std::string& id) {
        const SDL_Rect r = paper->GetZone(id).GetRect();
        // At most 20 pixels below the zone's top: a zone 16 high is clicked 8 down, one 100 high
        // 20 down. This stays clear of the lower part of tall zones, where another zone may lie on
        // top.
        harness->Click(r.x + r.w / 2, r.y + std::min(r.h / 2, 20));
    }
    // The entry drawn for car ad `ad`, clicked on its page.
    void ClickCarAd(int ad) {
        const auto& positions = paper->GetAdPositions();
        const auto it =
            std::find_if(positions.begin(), positions.end(),
                         [ad](const Newspaper::AdPosition& p) { return p.is_car && p.ad_index == ad; });
        ASSERT_NE(it, positions.end());
        ClickZone("used_cars");
        for (int page = 0; page < paper->GetCarPages(); ++page) {
            if (page > 0)
                ClickZone("next");
            const int top = paper->GetViewRect().y;
            // Positions are rows of the whole ads picture, and a page shows 190 of them from top
            // on. The ad must lie wholly inside. With top 400, an ad from 450 to 498 is clicked at
            // screen row 74.
            if (it->top >= top && it->bottom <= top + 190) {
                harness->Click(160, (it->top + it->bottom) / 2 - top);
                return;
            }
        }
        FAIL() << "car ad " << ad << " is on no page";
    }

    // Members are destroyed in reverse order, so the harness goes before the folder its State was
    // loaded from.
    testsupport::TempDir folder{"quill-bare-ad"};
    std::unique_ptr<SceneHarness> harness;
    Newspaper* paper = nullptr;
};

TEST_F(NewspaperCarAds, AnAdWithoutACarOpensNothingAndTheNextSellsItsOwnCar) {
    const auto& ads = paper->GetCarAds();
    const auto bare =
        std::find_if(ads.begin(), ads.end(), [](const CarMetadata_t& m) { return m.ad.text.empty(); });
    ASSERT_NE(bare, ads.end()) << "the patched ad should have lost its text";
    const int ad = static_cast<int>(bare - ads.begin());
    // The test needs an ad after the bare one, since it is the neighbour that shows whether ads
    // and cars still line up.
    ASSERT_LT(ad + 1, static_cast<int>(ads.size()));

    {
        testsupport::LogCapture log;
        ClickCarAd(ad);
        // Both outcomes mean that nothing opened: the dialog was never made, or it exists but is
        // closed.
        EXPECT_TRUE(paper->GetCarPurchaseDialog() == nullptr || !paper->GetCarPurchaseDialog()->IsOpen());
        EXPECT_TRUE(log.Contains("Newspaper: ad " + std::to_string(ad) + " has no classified car"));
    }

    const CarMetadata_t& next = ads[static_cast<std::size_t>(ad + 1)];
    ClickCarAd(ad + 1);
    Dialog* purchase = paper->GetCarPurchaseDialog();
    ASSERT_NE(purchase, nullptr);
    ASSERT_TRUE(purchase->IsOpen());
    paper->CarPurchaseChoice(1);
    ASSERT_NE(GetState().GetCurrentCar(), nullptr);
    // If the cars were stored without a gap for the bare ad, this click would sell the car of the
    // ad after it. Comparing the model's name with the ad's title catches such a shift by one.
    EXPECT_EQ(GetState().GetCurrentCar()->GetModelRef().name, next.ad.title) << "the car of the ad clicked";
    EXPECT_EQ(GetState().GetBankroll(), 100000 - next.ad.amount);
    EXPECT_EQ(GetState().GetSceneId(), SCENE_GARAGE);
}

} // namespace
