// Stickers in the garage: the grid of the game's, the DOS version's and the player's own
// stickers, which files of the stickers folder make it in, and what a click buys.
#include "WorkshopFixture.h"

#include "data/AssetManager.h"
#include "game/CarBitmap.h"
#include "game/SaveSelfTest.h"
#include "game/Stickers.h"
#include "game/TomlSave.h"
#include "garage/GarageRules.h"
#include "garage/WorkshopRules.h"
#include "gfx/Bitmap.h"
#include "support/FrameHash.h"
#include "support/GoldenFile.h"
#include "support/LogCapture.h"
#include "support/MemoryLimit.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"
#include "support/TextParts.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using testsupport::LogCapture;
using workshoptest::Workshop;

// Draws one flat, opaque colour: SDL_MapRGB sets full alpha on a format that has it, so the
// pictures made here differ only in size. A failed ASSERT returns from this helper alone; the
// calling test goes on.
void WritePng(const fs::path& path, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 230, 90, 20));
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
}

// A PNG signature and header claiming w x h, with nothing decodable after it.
void WritePngHeader(const fs::path& path, std::uint32_t w, std::uint32_t h) {
    // The eight signature bytes, then the first chunk's length (13, high byte first) and its type.
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                        0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // PNG numbers are stored high byte first: 40000 is 0x9C40 and becomes 00 00 9C 40.
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(v >> shift));
    // Bit depth 8 and colour type 6 (RGBA), three zero method bytes, then four zeros where the
    // chunk's CRC goes. That brings the file to 33 bytes.
    bytes.insert(bytes.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    // Filler up to 200 bytes, so the file does not simply end after its header.
    bytes.resize(200, 0x55);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(StickerRules, GridFittingCaptionsAndChoices) {
    struct GridCase {
        bool dos;
        int custom;
        int total, rows, maxScroll;
    };
    // The total is 8, plus 8 with the DOS stickers, plus the player's own. Four go in a row and
    // two rows show at once: 9 stickers need 3 rows and can scroll by 1, 32 need 8 rows and can
    // scroll by 6.
    for (const GridCase& c : {GridCase{false, 0, 8, 2, 0}, GridCase{false, 1, 9, 3, 1},
                              GridCase{true, 0, 16, 4, 2}, GridCase{true, 16, 32, 8, 6}}) {
        const garage::StickerGrid g = garage::MakeStickerGrid(c.dos, c.custom);
        EXPECT_EQ(g.total, c.total);
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.maxScroll, c.maxScroll);
    }
    struct FitCase {
        int w, h;
        SDL_Rect expected; // in the cell at (25, 13)
    };
    // A cell is 66 x 33. What fits keeps its size and is centred: 55 x 25 goes to x = 25 + 11 / 2
    // = 30 and y = 13 + 8 / 2 = 17. What is wider shrinks to 66 with its proportions kept and
    // fractions dropped: 72 x 25 becomes 66 x 22, 200 x 10 becomes 66 x 3.
    for (const FitCase& c : {FitCase{55, 25, {30, 17, 55, 25}}, FitCase{72, 25, {25, 18, 66, 22}},
                             FitCase{10, 6, {53, 26, 10, 6}}, FitCase{200, 10, {25, 28, 66, 3}},
                             FitCase{66, 33, {25, 13, 66, 33}}}) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        const SDL_Rect r = garage::FitStickerIntoCell(25, 13, c.w, c.h);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }
    // The row comes first, then the column.
    const SDL_Rect last = garage::StickerCell(1, 3);
    EXPECT_EQ(last.x, 25 + 3 * 66);
    EXPECT_EQ(last.y, 13 + 33);

    // A caption drops the folder and the last extension only, then raises the first letter and
    // lowers the others, so the inner dot of "hot.rod.PNG" stays.
    EXPECT_EQ(garage::StickerCaption("/games/vl/stickers/FLAMES.png"), "Flames");
    EXPECT_EQ(garage::StickerCaption("hot.rod.PNG"), "Hot.rod");
    EXPECT_EQ(garage::StickerCaption("x.png"), "X");

    struct ChoiceCase {
        const char* id;
        int customs;
        bool valid;
        int code, custom;
    };
    // Codes run on from one set to the next: decal_3 is 3 and dos_2 is 8 + 2 = 10. A sticker of
    // the player's own has code 18, and its index goes in custom. An index at or past the count, a
    // negative one, a missing number or text after the number makes the id invalid.
    for (const ChoiceCase& c :
         {ChoiceCase{"decal_3", 0, true, 3, -1}, ChoiceCase{"dos_2", 0, true, 10, -1},
          ChoiceCase{"custom_0", 1, true, 18, 0}, ChoiceCase{"custom_1", 1, false, 0, -1},
          ChoiceCase{"custom_-1", 1, false, 0, -1}, ChoiceCase{"decal_8", 0, false, 0, -1},
          ChoiceCase{"decal_", 0, false, 0, -1}, ChoiceCase{"decal_1x", 0, false, 0, -1},
          ChoiceCase{"sticker_scroll_up", 0, false, 0, -1}}) {
        SCOPED_TRACE(c.id);
        const garage::StickerChoice choice = garage::StickerChoiceOfZone(c.id, c.customs);
        EXPECT_EQ(choice.valid, c.valid);
        // For a refused id only the valid flag counts; the other two values in those rows are not
        // compared.
        if (c.valid) {
            EXPECT_EQ(choice.code, c.code);
            EXPECT_EQ(choice.custom, c.custom);
        }
    }
}

// These tests create and delete the stickers folder inside the harness's game folder, so Start
// must run before Folder or MakeFolder is used.
class Stickers : public Workshop {
  protected:
    void TearDown() override { RemoveStickers(); }
    fs::path Folder() { return harness->Assets().GetGameFolder() / "stickers"; }
    void RemoveStickers() {
        // TearDown also runs when a test stopped before it had a harness, and Folder would then go
        // through a null pointer.
        if (!harness)
            return;
        // With an error code given, a folder that is missing or cannot be removed does not throw
        // out of TearDown.
        std::error_code ec;
        fs::remove_all(Folder(), ec);
    }
    // Empties the folder first, so files from an earlier step or case cannot end up in the list.
    void MakeFolder() {
        RemoveStickers();
        fs::create_directories(Folder());
    }
    // The ids come in the dialog's own zone order, which the tests index into. The list is empty
    // when no dialog exists.
    std::vector<std::string> ZoneIds() {
        std::vector<std::string> ids;
        if (Dialog* d = garage->GetStickerDialog())
            for (const Zone& z : d->GetConfig().zones)
                ids.push_back(z.GetId());
        return ids;
    }
    // Only the rows in view have zones, so null means either that the sticker is scrolled out of
    // view or that there is no dialog.
    const Zone* DialogZone(const std::string& id) {
        Dialog* d = garage->GetStickerDialog();
        return d ? d->FindZone(id) : nullptr;
    }
    // Scrolls down a row at a time ("]") until the zone is shown.
    void ScrollTo(const std::string& id) {
        // Eight tries are enough, as the fullest grid (32 stickers) scrolls by 6. Nothing fails
        // here if the zone never turns up; the caller has to check.
        for (int i = 0; i < 8 && !DialogZone(id); ++i) {
            harness->Click(296, 57);
            harness->Step();
        }
    }
    void ClickDialogZone(const std::string& id) {
        const Zone* z = DialogZone(id);
        ASSERT_NE(z, nullptr) << id;
        // The middle is worked out before the click, since a click can close the dialog that owns
        // the zone.
        const SDL_Rect r = z->GetRect();
        harness->Click(r.x + r.w / 2, r.y + r.h / 2);
    }
};

TEST_F(Stickers, OnlyFittingPngsOfTheFolderAreListed) {
    Start();
    MakeFolder();
    // A header claiming 40000 x 40000 is never decoded: the child may not map that much.
    WritePngHeader(Folder() / "huge.png", 40000, 40000);
    // Decoded at four bytes a pixel, the picture would need 6.4 billion bytes against the 256 MiB
    // allowed. Only a number comes back from the child, so 10 is added to the list's size: an
    // empty list gives 10, which cannot be taken for a bare 0.
    const int kept = testsupport::RunWithAddressLimit(256ull << 20, [this] {
        garage->LoadCustomStickers();
        return static_cast<int>(garage->GetCustomStickerPaths().size()) + 10;
    });
    EXPECT_EQ(kept, 10);

    WritePng(Folder() / "A.png", 10, 6);
    // Exactly at the limit, which still counts as fitting; c.png below is one pixel too wide.
    WritePng(Folder() / "b.PNG", 72, 25);
    // An extension in mixed case is not accepted, while ".png" and ".PNG" are.
    WritePng(Folder() / "x.Png", 10, 6);
    WritePng(Folder() / "c.png", 73, 20);
    std::ofstream(Folder() / "y.png") << "not a picture\n";
    // The link's target is a picture that would fit, so it can only be left out for being a link.
    testsupport::TempDir outside("quill-sticker-outside");
    WritePng(outside.path() / "theirs.png", 10, 6);
    fs::create_symlink(outside.path() / "theirs.png", Folder() / "link.png");
    // A folder whose name ends in ".png" must not be taken for a picture.
    fs::create_directories(Folder() / "dir.png");

    // The earlier load ran in the child and left no trace in this process, so huge.png is still
    // reported here.
    LogCapture log;
    garage->LoadCustomStickers();
    const std::vector<std::string> expected = {(Folder() / "A.png").string(), (Folder() / "b.PNG").string()};
    EXPECT_EQ(garage->GetCustomStickerPaths(), expected);
    EXPECT_TRUE(log.Contains("LoadCustomStickers: looking in " + Folder().string()));
    EXPECT_TRUE(log.Contains("Skipping custom sticker " + (Folder() / "c.png").string() +
                             ": 73x20 exceeds 72x25 limit"));
    EXPECT_TRUE(log.Contains("Skipping custom sticker " + (Folder() / "huge.png").string() +
                             ": 40000x40000 exceeds 72x25 limit"));
    EXPECT_TRUE(log.Contains("Failed to load custom sticker: " + (Folder() / "y.png").string()));
    EXPECT_TRUE(log.Contains("Loaded 2 custom stickers from " + Folder().string()));
    // Links are passed over without a message, unlike pictures that are too big or unreadable.
    EXPECT_FALSE(log.Contains("link.png"));

    RemoveStickers();
    LogCapture missing;
    garage->LoadCustomStickers();
    // A missing folder empties the list; the two stickers of the previous load must not stay in
    // it.
    EXPECT_TRUE(garage->GetCustomStickerPaths().empty());
    EXPECT_TRUE(missing.Contains("LoadCustomStickers: directory not found"));
}

// The folder is read again at every opening of the dialog: a damaged sticker is left out each
// time and told about once, whichever way it is damaged.
TEST_F(Stickers, ADamagedStickerIsToldAboutOnceHoweverOftenTheFolderIsRead) {
    Start();
    MakeFolder();
    const auto write = [this](const char* name, const std::vector<unsigned char>& file) {
        std::ofstream(Folder() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    };
    // This file and the next claim the largest size allowed, so the size limit does not turn them
    // away and something else has to.
    write("blocks.png", testsupport::PngWithEmptyBlocks(kStickerMaxWidth, kStickerMaxHeight, 90000));
    write("zeros.png", testsupport::PngWithTrailingZeros(kStickerMaxWidth, kStickerMaxHeight, 64 << 20));
    WritePng(Folder() / "good.png", 10, 6);
    // Cut off inside its header, before its size (8 to 23 bytes) and after it.
    const std::vector<unsigned char> whole = testsupport::PngWithTrailingZeros(10, 6, 0);
    // Width and height are bytes 16 to 23. Eight bytes leave the signature alone, 23 lack the last
    // byte of the height, and 30 hold both sizes but stop short of the header's end at 33.
    write("cut8.png", {whole.begin(), whole.begin() + 8});
    write("cut23.png", {whole.begin(), whole.begin() + 23});
    write("cut30.png", {whole.begin(), whole.begin() + 30});
    // Its first chunk not its header, whatever the length; a header of no width.
    std::vector<unsigned char> textFirst = whole;
    // Bytes 12 to 15 hold the type of the first chunk.
    std::copy_n("tEXt", 4, textFirst.begin() + 12);
    write("first20.png", {textFirst.begin(), textFirst.begin() + 20});
    write("first.png", textFirst);
    std::vector<unsigned char> noWidth = whole;
    // Bytes 16 to 19 hold the width.
    std::fill_n(noWidth.begin() + 16, 4, 0);
    write("nowidth.png", noWidth);

    LogCapture log;
    // The sound file is listed at every reading, so a damaged neighbour neither stops the loading
    // nor pushes it out.
    for (int opening = 0; opening < 3; ++opening) {
        garage->LoadCustomStickers();
        EXPECT_EQ(garage->GetCustomStickerPaths(),
                  std::vector<std::string>{(Folder() / "good.png").string()});
    }
    // One warning for each of the eight damaged files over three readings. The total rules out any
    // further warning; the loop below rules out two for one file and none for another.
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 8);
    for (const char* name : {"blocks.png", "zeros.png", "cut8.png", "cut23.png", "cut30.png", "first20.png",
                             "first.png", "nowidth.png"})
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, (Folder() / name).string()), 1) << name;
}

TEST_F(Stickers, GridScrollsAndFitsItsPictures) {
    Start();
    RemoveStickers();
    // Whether the DOS stickers are there depends on the assets in use, so the numbers further down
    // are worked out for both cases.
    const bool dosStickers = harness->Assets().HasDosDecals();
    ClickZone("stickers");
    ASSERT_EQ(garage->GetDialog(), garage->GetStickerDialog());
    std::vector<std::string> ids = ZoneIds();
    // Two rows of four stickers and the four scroll buttons.
    ASSERT_EQ(ids.size(), 12u);
    EXPECT_EQ(ids[0], "decal_0");
    EXPECT_EQ(ids[7], "decal_7");
    EXPECT_EQ(ids[8], "sticker_scroll_top");
    EXPECT_EQ(ids[11], "sticker_scroll_bottom");
    EXPECT_EQ(DialogZone("decal_7")->GetText(), "I'm Not A Cop");
    const DialogImage* first = garage->GetStickerDialog()->FindImage("decal_0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->dest.x, 30);
    EXPECT_EQ(first->dest.y, 17);
    EXPECT_EQ(first->dest.w, 55);
    EXPECT_EQ(first->source.x, 0);
    // The pictures stand four to a row on their sheet, 55 x 25 each: number 5 is the second of the
    // second row, at (55, 25).
    const DialogImage* sixth = garage->GetStickerDialog()->FindImage("decal_5");
    ASSERT_NE(sixth, nullptr);
    EXPECT_EQ(sixth->source.x, 55);
    EXPECT_EQ(sixth->source.y, 25);
    if (!dosStickers) {
        // Eight stickers: scrolling has nowhere to go.
        harness->Click(296, 73);
        harness->Step();
        EXPECT_EQ(garage->GetStickerScroll(), 0);
    }
    harness->Key(SDLK_ESCAPE);
    EXPECT_EQ(garage->GetDialog(), nullptr);

    // Sixteen of the player's own: with the DOS stickers 32 items, "^" shows rows 6-7.
    MakeFolder();
    // The numbers are padded to two digits so that sorting by name is also sorting by number. With
    // FLAMES.png there are 18 files, two more than are kept.
    for (int i = 0; i < 17; ++i)
        WritePng(Folder() / testsupport::Cat("s", i < 10 ? "0" : "", std::to_string(i), ".png"), 10, 6);
    WritePng(Folder() / "FLAMES.png", 72, 25);
    ClickZone("stickers");
    EXPECT_EQ(garage->GetCustomStickerPaths().size(), 16u) << "at most sixteen";
    // Written last but listed first: the names are sorted before the list is cut at sixteen, and
    // capitals sort before small letters.
    EXPECT_EQ(garage->GetCustomStickerPaths()[0], (Folder() / "FLAMES.png").string());
    const int dos = dosStickers ? 8 : 0;
    // Adding 3 rounds the rows up. With DOS stickers 35 / 4 - 2 = 6, without them 27 / 4 - 2 = 4.
    const int maxScroll = (8 + dos + 16 + 3) / 4 - 2;
    harness->Click(296, 73);
    harness->Step();
    EXPECT_EQ(garage->GetStickerScroll(), maxScroll);
    ids = ZoneIds();
    ASSERT_EQ(ids.size(), 12u);
    // The first cell shows item maxScroll * 4, and the built-in stickers come before the player's
    // own: 24 - 16 with DOS stickers and 16 - 8 without, so custom_8 either way.
    EXPECT_EQ(ids[0], "custom_" + std::to_string(maxScroll * 4 - 8 - dos));
    EXPECT_EQ(ids[7], "custom_15");
    harness->Click(296, 34); // up a row
    harness->Step();
    EXPECT_EQ(garage->GetStickerScroll(), maxScroll - 1);
    harness->Click(296, 18); // to the top: the folder is read again
    // Removed after the click but before the step, so its absence below shows that the folder is
    // read within that step.
    fs::remove(Folder() / "s00.png");
    harness->Step();
    EXPECT_EQ(garage->GetStickerScroll(), 0);
    ASSERT_EQ(garage->GetCustomStickerPaths().size(), 16u);
    EXPECT_EQ(garage->GetCustomStickerPaths()[1], (Folder() / "s01.png").string());
    // With s00 gone, s15 moves up into the sixteenth place.
    EXPECT_EQ(garage->GetCustomStickerPaths().back(), (Folder() / "s15.png").string());

    // The 72 x 25 sticker shown at 66 x 22 under its caption.
    ScrollTo("custom_0");
    ASSERT_NE(DialogZone("custom_0"), nullptr);
    EXPECT_EQ(DialogZone("custom_0")->GetText(), "Flames");
    const DialogImage* flames = garage->GetStickerDialog()->FindImage("custom_0");
    ASSERT_NE(flames, nullptr);
    EXPECT_EQ(flames->dest.w, 66);
    EXPECT_EQ(flames->dest.h, 22);
}

TEST_F(Stickers, AClickBuysTheSticker) {
    Start(1, true, [](State& state) { state.GetCurrentCar()->SetDecal(99); });
    // A sticker shows through either the sheet or the picture, so both have to be hidden here, and
    // either one will do after a purchase below.
    EXPECT_FALSE(garage->GetCarBitmap()->GetDecalSheet().IsVisible()) << "an unknown code shows nothing";
    EXPECT_FALSE(garage->GetCarBitmap()->GetDecalPicture().IsVisible());
    MakeFolder();
    WritePng(Folder() / "FLAMES.png", 72, 25);
    // At $5 a sticker, four purchases cost $20 at most, so money never decides the outcome.
    state().SetBankroll(100);
    struct Step {
        const char* zone;
        int code;
        bool custom;
    };
    // A built-in sticker is bought again after the custom one, to show that the purchase clears
    // the path the custom one left on the car.
    std::vector<Step> steps = {{"decal_3", 3, false}};
    if (harness->Assets().HasDosDecals())
        steps.push_back({"dos_2", 10, false});
    steps.push_back({"custom_0", kCustomDecal, true});
    steps.push_back({"decal_1", 1, false});
    int bankroll = 100;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.zone);
        const int sounds = SoundCount(garage::kStickerSound);
        garage->ShowStickerDialog();
        ScrollTo(s.zone);
        // Read after the scrolling, so that only the click's own time is measured.
        const int ticks = state().GetElapsedTicks();
        ClickDialogZone(s.zone);
        bankroll -= 5;
        EXPECT_EQ(state().GetBankroll(), bankroll);
        // 300 ticks are an hour.
        EXPECT_EQ(state().GetElapsedTicks() - ticks, 300);
        EXPECT_EQ(car().GetDecal(), s.code);
        EXPECT_EQ(car().GetCustomDecalPath(), s.custom ? (Folder() / "FLAMES.png").string() : std::string());
        EXPECT_EQ(SoundCount(garage::kStickerSound), sounds + 1);
        EXPECT_TRUE(garage->GetCarBitmap()->IsStripeEffectActive());
        EXPECT_EQ(garage->GetDialog(), nullptr);
        EXPECT_EQ(garage->GetStickerScroll(), 0);
        EXPECT_EQ(garage->GetCarBitmap()->GetDecalPicture().IsVisible() ||
                      garage->GetCarBitmap()->GetDecalSheet().IsVisible(),
                  true)
            << "the sticker shows";
    }
}

TEST_F(Stickers, RefusedClicksCloseWithoutAChange) {
    struct Case {
        const char* name;
        int bankroll;
        bool car;
        bool accepts;
    };
    // $4 is one short of the price. Each of the other rows has a single reason to be refused as
    // well: debt, no car, or a model that takes no stickers.
    for (const Case& c :
         {Case{"$4", 4, true, true}, Case{"in debt", -10, true, true}, Case{"no car", 100, false, true},
          Case{"a model without stickers", 100, true, false}}) {
        SCOPED_TRACE(c.name);
        // The model is copied before the flag is changed, so only the new car made from it is
        // affected.
        Start(1, false, [&c](State& state) {
            CarModel model = state.GetCurrentCar()->GetModel();
            model.accepts_stickers = c.accepts;
            auto car = MakeCarFromModel(model);
            state.AddOwnedCar(car);
            state.SetCurrentCar(car);
        });
        state().SetBankroll(c.bankroll);
        const int ticks = state().GetElapsedTicks();
        garage->ShowStickerDialog();
        // Keeps hold of the car, so that its sticker can still be checked when the state has no
        // current car.
        std::shared_ptr<Car> kept = state().GetCurrentCarShared();
        // The car goes only once the dialog is open, so the refusal has to come from the click and
        // not from the opening.
        if (!c.car)
            state().SetCurrentCar(nullptr);
        ClickDialogZone("decal_2");
        EXPECT_EQ(state().GetBankroll(), c.bankroll);
        EXPECT_EQ(state().GetElapsedTicks(), ticks);
        EXPECT_EQ(kept->GetDecal(), kNoDecal);
        EXPECT_EQ(garage->GetDialog(), nullptr);
        EXPECT_EQ(SoundCount(garage::kStickerSound), 0);
    }
}

TEST_F(Stickers, ACustomStickerSurvivesASave) {
    Start();
    MakeFolder();
    WritePng(Folder() / "FLAMES.png", 72, 25);
    garage->ShowStickerDialog();
    ScrollTo("custom_0");
    ClickDialogZone("custom_0");
    ASSERT_EQ(car().GetDecal(), kCustomDecal);
    // Taken after the purchase, so that comparing it below covers the whole state and not just the
    // sticker.
    const std::string before = DumpStateText();
    testsupport::TempDir dir("quill-sticker-save");
    ASSERT_TRUE(SaveGameToml(state(), dir.path() / "save.toml"));
    // Changes what was saved, so that a load which restores nothing cannot pass.
    car().SetDecal(1);
    car().SetCustomDecalPath({});
    ASSERT_TRUE(state().LoadGameToml(dir.path() / "save.toml"));
    EXPECT_EQ(DumpStateText(), before);
    EXPECT_EQ(state().GetCurrentCar()->GetCustomDecalPath(), (Folder() / "FLAMES.png").string());
}

TEST_F(Stickers, TheDrawnDialog) {
    testsupport::GoldenFile golden(QUILL_SOURCE_DIR "/tests/garage/StickerDialogGolden.txt",
                                   "# The sticker dialog as drawn (FNV-1a of its rectangle).\n");
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos);
        Start(1, dos);
        MakeFolder();
        WritePng(Folder() / "FLAMES.png", 72, 25);
        garage->ShowStickerDialog();
        harness->Step();
        // The four columns span x 25 to 289 and the two rows y 13 to 79. The rectangle adds two
        // pixels around them and, on the right, the column of scroll buttons.
        golden.Check(dos ? "g1dos" : "g1amiga", testsupport::FrameHash(*harness, SDL_Rect{23, 11, 281, 70}));
    }
    golden.Finish();
}

} // namespace
