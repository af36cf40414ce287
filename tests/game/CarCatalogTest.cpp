/*
 * Checks the table of car sets and then the catalogue built from them, using generated data files
 * and picture sizes instead of real game files. Each catalogue test fills a fresh catalogue from a
 * data buffer plus a picture library, then reads the result back by model id, either as a model or
 * as metadata. Ids carry their set: the body number as it stands for set 0, 1000 more for set 1
 * and 2000 more for set 2. Much of the outcome is visible only in the log, so a capture has to
 * exist before the call whose lines are checked.
 */
#include "game/CarCatalog.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "data/BitmapLibrary.h"
#include "game/CarSets.h"
#include "game/Part.h"
#include "support/GameDataWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"

namespace {

using Buffer = std::vector<unsigned char>;
using testsupport::GeneratedAdTitle;
using testsupport::GeneratedCarPrice;
using testsupport::LogCapture;

// The generated lib.p, as the catalogue sees it.
const PictureSizes& LibP() {
    // Built on first use and then shared by the tests, so a test that needs other sizes must
    // change a copy. Valid picture numbers run from 0 to 374.
    static const PictureSizes sizes = PictureSizesOf(ReadBitmapLibrary(testsupport::MakeLibP(375)));
    return sizes;
}

// A DOS picture library of `count` pictures of one size.
PictureSizes DosLibrary(int count, int width, int height) {
    return PictureSizes(static_cast<std::size_t>(count), PictureSize{width, height});
}

// Compares the priority and the whole text, so a line with anything added before or after does not
// match.
bool Logged(const LogCapture& log, SDL_LogPriority priority, const std::string& text) {
    for (const auto& line : log.lines())
        if (line.priority == priority && line.text == text)
            return true;
    return false;
}

TEST(CarSetsTest, TheKnownSets) {
    const auto& defs = GetCarSetDefs();
    // Stops the test here on a wrong size, because the lines below index the table directly.
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(defs[0].id, "amiga");
    EXPECT_EQ(defs[1].id, "vlse");
    EXPECT_EQ(defs[1].name, "Vorlance SE");
    EXPECT_EQ(defs[1].zip, "vlsepc.zip");
    EXPECT_EQ(defs[1].picture_library, "VLSE/LIB2");
    EXPECT_EQ(defs[1].data_file, "VLSE/HOT_DATA");
    EXPECT_EQ(defs[1].folder, "VLSE");
    EXPECT_EQ(defs[1].dos_format, 1u);
    EXPECT_FALSE(defs[1].has_drivers);
    EXPECT_EQ(defs[2].game, kGame2);
    // Compares addresses: repeated calls must hand out the same table, not a fresh copy.
    EXPECT_EQ(&GetCarSetDefs(), &defs);

    EXPECT_EQ(BuiltInCarSetIndex(kGame2), 2);
    EXPECT_EQ(BuiltInCarSetIndex(kGame1), 0);
    // A game number that is not known falls back to the first set.
    EXPECT_EQ(BuiltInCarSetIndex(7), 0);
    EXPECT_TRUE(IsBuiltInCarSetOf(defs[0], kGame1));
    EXPECT_FALSE(IsBuiltInCarSetOf(defs[0], kGame2));
    // The SE set is an extra: it is usable in a game without being the built-in set of game 1.
    EXPECT_FALSE(IsBuiltInCarSetOf(defs[1], kGame1));
    EXPECT_TRUE(CarSetUsableInGame(defs[1], kGame2));
    EXPECT_TRUE(CarSetUsableInGame(defs[0], kGame2));
    // Use across games goes one way: game 2 takes game 1's cars, but game 1 does not take game
    // 2's.
    EXPECT_FALSE(CarSetUsableInGame(defs[2], kGame1));

    // The tires' y is the body height less an inset that depends on the set: 58 - 31 = 27 for set
    // 0 and 58 - 28 = 30 for set 1. A body lower than the inset gives 0 instead of a negative row,
    // and so does an index outside the table, on either side.
    EXPECT_EQ(TiresYForCarSet(0, 58), 27);
    EXPECT_EQ(TiresYForCarSet(1, 58), 30);
    EXPECT_EQ(TiresYForCarSet(2, 20), 0);
    EXPECT_EQ(TiresYForCarSet(3, 58), 0);
    EXPECT_EQ(TiresYForCarSet(-1, 58), 0);
}

TEST(CarCatalogTest, Game1OwnSet) {
    CarCatalog catalog;
    LogCapture log;
    EXPECT_EQ(catalog.AddCarSet(0, testsupport::MakeAmigaGameData(1), LibP()), 25);
    EXPECT_TRUE(Logged(log, SDL_LOG_PRIORITY_INFO, "Car set 'amiga': added 25 cars"));
    ASSERT_EQ(catalog.GetModels().size(), 25u);

    const CarModel model = catalog.FindModel(179);
    EXPECT_TRUE(Logged(log, SDL_LOG_PRIORITY_INFO, "Found model " + GeneratedAdTitle(1, 0)));
    EXPECT_EQ(model.model_index, 179);
    EXPECT_EQ(model.car_set, 0);
    EXPECT_EQ(model.hundred, 100);
    EXPECT_EQ(model.name, GeneratedAdTitle(1, 0));
    EXPECT_EQ(model.title_number, 1950);
    EXPECT_EQ(model.price, GeneratedCarPrice(1, 0));
    EXPECT_EQ(model.maker, kMakerGm);
    // The parts follow the body in the library: with the body at 179, the chopped body is 180, the
    // rear bumper 181 and the front bumper 182. A part the car lacks is -1.
    EXPECT_EQ(model.body_sprite, 179);
    EXPECT_EQ(model.chopped_body_sprite, 180);
    EXPECT_EQ(model.rear_bumper_sprite, 181);
    EXPECT_EQ(model.front_bumper_sprite, 182);
    EXPECT_EQ(model.air_scoop_sprite, -1);
    EXPECT_EQ(model.body_width, 128);
    EXPECT_EQ(model.body_height, 58);
    EXPECT_EQ(model.sprite_offsets[12], 27);
    EXPECT_FALSE(model.dos);
    EXPECT_EQ(catalog.FindModel(200).maker, kMakerChrysler);
    EXPECT_EQ(catalog.FindModel(204).maker, kMakerFord);
    EXPECT_FALSE(catalog.FindModel(191).HasChoppedBody());

    // The layout in the metadata carries the tires position too.
    const CarMetadata_t meta = GetCarMetadata(catalog, 179);
    EXPECT_EQ(meta.sprite_offsets[12], 27);
    EXPECT_EQ(meta.ad.amount, GeneratedCarPrice(1, 0));
}

TEST(CarCatalogTest, Game2OwnSet) {
    CarCatalog catalog;
    EXPECT_EQ(catalog.AddCarSet(2, testsupport::MakeAmigaGameData(2), LibP()), 22);
    // Picture 179 of set 2 gets id 2000 + 179, so it cannot clash with game 1's model 179, while
    // body_sprite keeps the plain library number.
    const CarModel first = catalog.FindModel(2179);
    EXPECT_EQ(first.car_set, 2);
    EXPECT_EQ(first.body_sprite, 179);
    EXPECT_EQ(first.body_style, 1);
    EXPECT_EQ(first.interior_style, 0);
    EXPECT_EQ(catalog.FindModel(2183).interior_style, 1);
    const CarModel king = catalog.FindModel(2205);
    // Car 21 is the last of the 22, counted from 0.
    EXPECT_EQ(king.name, GeneratedAdTitle(2, 21));
    EXPECT_EQ(king.body_style, 0);
    EXPECT_EQ(king.chopped_body_sprite, -1);

    // A car without a value is left out; those with a body outside lib.p are skipped and
    // counted for the caller, who tells them by the data file.
    Buffer data = testsupport::MakeAmigaGameData(2);
    // Game 2's records start at byte 220 and take 20 bytes each, with the value in the first two.
    // This clears car 3's value at bytes 280 and 281.
    data[220 + 20 * 3] = data[220 + 20 * 3 + 1] = 0;
    for (int car : {4, 6, 7}) {
        // The body number is a big-endian word stored one higher than the picture it means: 0x0191
        // is 401, hence picture 400, past the last one, 374.
        data[220 + 20 * car + 16] = 0x01; // body 400
        data[220 + 20 * car + 17] = 0x91;
    }
    CarCatalog other;
    LogCapture log;
    CarsOutsideLibrary outside;
    // 22 cars less the one without a value and the three outside the library leaves 18.
    EXPECT_EQ(other.AddCarSet(2, data, LibP(), {}, nullptr, &outside), 18);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "Car set"), 0);
    // The total is 21, not 22, because the car without a value is dropped before the bodies are
    // counted.
    EXPECT_EQ(outside.Reason(LibP().size(), "lib.p"),
              "3 of its 21 cars name a body picture outside the 375-picture lib.p (the first: car 4, picture "
              "400)");
    EXPECT_EQ(outside.Loss("Vorlance 2"), "3 of the 21 Vorlance 2 cars");
    EXPECT_EQ(other.FindModel(2191).body_sprite, -1);
    EXPECT_TRUE(Logged(log, SDL_LOG_PRIORITY_WARN, "No model found for id 2191"));
}

TEST(CarCatalogTest, SeCars) {
    std::vector<int> bodies;
    for (int i = 0; i < 25; ++i)
        bodies.push_back(12 + 4 * i);
    PictureSizes library = DosLibrary(120, 96, 58);
    // Picture 16 is the body of car 1, model 1016. With the inset of 28 its tires would land at
    // -8, so 0 is expected below.
    library[16].height = 20; // lower than the tires inset
    CarCatalog catalog;
    LogCapture log;
    EXPECT_EQ(catalog.AddSeCars(1, testsupport::MakeDosGame1Data(bodies), library), 25);
    EXPECT_TRUE(Logged(log, SDL_LOG_PRIORITY_INFO, "Added 25 Vorlance SE cars"));
    const CarModel model = catalog.FindModel(1012);
    EXPECT_EQ(model.car_set, 1);
    EXPECT_EQ(model.body_sprite, 12);
    EXPECT_EQ(model.chopped_body_sprite, 13);
    EXPECT_EQ(model.front_bumper_sprite, 15);
    EXPECT_EQ(model.interior_style, 0);
    // The dos flag stays false even though these cars come from a DOS data file; it is set when
    // DOS pictures stand in for a car's Amiga ones.
    EXPECT_FALSE(model.dos);
    EXPECT_EQ(model.body_width, 96);
    EXPECT_EQ(model.sprite_offsets[12], 30);
    EXPECT_EQ(catalog.FindModel(1016).sprite_offsets[12], 0);
    // SE models are worth what their ads ask.
    EXPECT_EQ(model.price, GeneratedCarPrice(1, 0));
    EXPECT_EQ(model.name, GeneratedAdTitle(1, 0));

    // A damaged data file naming bodies past the library for every car but one: counted for the
    // caller, with no line of the catalogue's own.
    for (int& body : bodies)
        body += 500;
    bodies.front() = 12;
    CarCatalog other;
    // Drops the lines logged so far, so the count of warnings covers only the next call.
    log.clear();
    CarsOutsideLibrary outside;
    EXPECT_EQ(other.AddSeCars(1, testsupport::MakeDosGame1Data(bodies), library, &outside), 1);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 0);
    EXPECT_EQ(outside.Reason(library.size(), "LIB2"),
              "24 of its 25 cars name a body picture outside the 120-picture LIB2 (the first: car 1, picture "
              "516)");
    // None kept: the whole set is what the game goes without.
    for (int& body : bodies)
        body += 500;
    CarCatalog none;
    // Adding 500 again puts the first body at 512 and the others above 1000, all past the 120
    // pictures.
    EXPECT_EQ(none.AddSeCars(1, testsupport::MakeDosGame1Data(bodies), library, &outside), 0);
    // The same record is passed a second time and holds 25, not 24 + 25, so each call starts its
    // count afresh.
    EXPECT_EQ(outside.count, 25);
    EXPECT_EQ(outside.Loss("Vorlance SE"), "Vorlance SE car set");
}

TEST(CarCatalogTest, DosPicturesReplaceTheAmigaOnes) {
    std::vector<int> bodies;
    // Bodies run from 10 to 106 in steps of 4. The library below has 106 pictures, numbered 0 to
    // 105, so just the last car misses it, by one.
    for (int i = 0; i < 25; ++i)
        bodies.push_back(10 + 4 * i);
    const PictureSizes dosLib = DosLibrary(106, 112, 50);
    CarCatalog catalog;
    const Buffer dos = testsupport::MakeDosGame1Data(bodies);
    EXPECT_EQ(catalog.AddCarSet(0, testsupport::MakeAmigaGameData(1), LibP(), dos, &dosLib), 25);
    // The id still comes from the Amiga body, 179, although the pictures now start at 10. Looking
    // a car up therefore works the same with or without DOS pictures.
    CarModel model = catalog.FindModel(179);
    EXPECT_TRUE(model.dos);
    EXPECT_EQ(model.body_sprite, 10);
    EXPECT_EQ(model.chopped_body_sprite, 11);
    EXPECT_EQ(model.body_width, 112);
    // DOS pictures of game 1 use an inset of 28, so 50 - 28 = 22; the Amiga inset of 31 would give
    // 19.
    EXPECT_EQ(model.sprite_offsets[12], 22);
    EXPECT_EQ(model.name, GeneratedAdTitle(1, 0));
    // Car 24's DOS body (106) lies past the DOS library: it keeps its Amiga pictures.
    model = catalog.FindModel(268);
    EXPECT_FALSE(model.dos);
    EXPECT_EQ(model.sprite_offsets[12], 27);
    const CarMetadata_t meta = GetCarMetadata(catalog, 179);
    EXPECT_EQ(meta.gas_cap, (ClickBox{12, 22, 12, 12}));
    EXPECT_EQ(meta.sprite_offsets[12], 22);
    EXPECT_EQ(meta.ad.amount, GeneratedCarPrice(1, 0));

    // Game 2's DOS pictures sit 26 rows above their bottom.
    CarCatalog game2;
    // All 22 cars share DOS body 40. That loses none of them, since their ids are taken from the
    // Amiga data.
    const Buffer dos2 = testsupport::MakeDosGame2Data(std::vector<int>(22, 40));
    EXPECT_EQ(game2.AddCarSet(2, testsupport::MakeAmigaGameData(2), LibP(), dos2, &dosLib), 22);
    EXPECT_EQ(game2.FindModel(2179).sprite_offsets[12], 24);
    EXPECT_TRUE(game2.FindModel(2205).dos);
}

TEST(CarCatalogTest, UnreadableDataAddsNothing) {
    const Buffer data = testsupport::MakeAmigaGameData(1);
    struct Case {
        const char* name;
        Buffer bytes;
        int set;
        std::string warning;
    };
    // The cut files still hold all the car records, which end at byte 570 in game 1 and 660 in
    // game 2. The data needed after the records decides: at 600 bytes the length check fails,
    // while at 2132 it passes and the ads fail instead.
    const Case cases[] = {
        {"too short", Buffer(data.begin(), data.begin() + 600), 0,
         "Car set 'amiga': data file too short to parse, no cars added"},
        {"ads cut off", Buffer(data.begin(), data.begin() + 2132), 0,
         "Car set 'amiga': classifieds unreadable, no cars added"},
        {"game 2 too short", Buffer(700, 0), 2,
         "Car set 'vl2amiga': data file too short to parse, no cars added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarCatalog catalog;
        LogCapture log;
        EXPECT_EQ(catalog.AddCarSet(c.set, c.bytes, LibP()), 0);
        EXPECT_TRUE(Logged(log, SDL_LOG_PRIORITY_WARN, c.warning));
        // Reading fails as a whole: no car parsed before the failure may stay behind.
        EXPECT_TRUE(catalog.GetModels().empty());
    }
    CarCatalog catalog;
    LogCapture log;
    // 1903 and 1904 bytes sit on either side of the length limit. One byte more gets past it, and
    // the zeroed ads are then what stops the file.
    EXPECT_EQ(catalog.AddSeCars(1, Buffer(1903, 0), LibP()), 0);
    EXPECT_TRUE(
        Logged(log, SDL_LOG_PRIORITY_WARN, "Car set 'vlse': data file too short to parse, no cars added"));
    EXPECT_EQ(catalog.AddSeCars(1, Buffer(1904, 0), LibP()), 0);
    EXPECT_TRUE(Logged(log, SDL_LOG_PRIORITY_WARN, "Car set 'vlse': classifieds unreadable, no cars added"));
}

TEST(CarCatalogTest, UnknownIdsGiveEmptyRecords) {
    CarCatalog catalog;
    LogCapture log;
    const CarModel model = catalog.FindModel(5);
    EXPECT_TRUE(model.name.empty());
    EXPECT_EQ(model.body_sprite, -1);
    // An empty model has index 0, not -1, so the missing body sprite or the empty name is what
    // marks it as not found.
    EXPECT_EQ(model.model_index, 0);
    EXPECT_TRUE(model.accepts_stickers);
    EXPECT_TRUE(Logged(log, SDL_LOG_PRIORITY_WARN, "No model found for id 5"));

    const CarMetadata_t meta = GetCarMetadata(catalog, 5);
    EXPECT_EQ(meta.air_scoop_sprite, -1);
    EXPECT_EQ(meta.ad, ClassifiedAd{});
    EXPECT_EQ(meta.gas_cap, ClickBox{});
    // Logged at info priority although the text begins with "Warning", so a search among the
    // warnings would not find it.
    EXPECT_TRUE(Logged(log, SDL_LOG_PRIORITY_INFO,
                       "Warning: GetCarMetadata carIndex 5 not known (0 entries), returning empty metadata"));
    try {
        catalog.RandomModel();
        // Without this the test would pass silently if nothing were thrown.
        ADD_FAILURE() << "an empty catalogue gave a model";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "The set is empty");
    }
}

TEST(CarCatalogTest, LaterSetsKeepModelsButReplaceMetadata) {
    CarCatalog catalog;
    Buffer data = testsupport::MakeAmigaGameData(1);
    catalog.AddCarSet(0, data, LibP());
    // The same ids again, with a changed gas cap: the model stays, the metadata follows.
    data[1676] = 77;
    // A copy, so the taller body stays out of the sizes shared with other tests.
    PictureSizes tall = LibP();
    tall[179].height = 70;
    // The return value counts the cars accepted from this file, not new models: it is 25 again
    // while the catalogue stays at 25.
    EXPECT_EQ(catalog.AddCarSet(0, data, tall), 25);
    EXPECT_EQ(catalog.GetModels().size(), 25u);
    // The model keeps 58 - 31 = 27 from the first call, while the metadata two lines down moves to
    // 70 - 31 = 39.
    EXPECT_EQ(catalog.FindModel(179).sprite_offsets[12], 27);
    EXPECT_EQ(GetCarMetadata(catalog, 179).gas_cap.x, 77);
    EXPECT_EQ(GetCarMetadata(catalog, 179).sprite_offsets[12], 39);
    const int id = catalog.RandomModel().model_index;
    EXPECT_TRUE(catalog.GetModels().contains(id));
}

} // namespace
