#include "game/State.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/GameCalendar.h"
#include "data/GameDataFile.h"
#include "data/GameTexts.h"
#include "data/LibPRules.h"
#include "game/Bets.h"
#include "game/Car.h"
#include "game/CarCatalog.h"
#include "garage/Garage.h"
#include "race/CarPerformance.h"
#include "race/CourseBuilder.h"
#include "race/Driving.h"
#include "race/RaceExeTables.h"
#include "race/RaceTables.h"
#include "race/Racing.h"
#include "race/Vl2Gauges.h"
#include "scene/CarScene.h"
#include "scene/Scene.h"
#include "scenes/Diner.h"
#include "scenes/Ending.h"
#include "scenes/GameOverMenu.h"
#include "scenes/GasStation.h"
#include "scenes/GrudgeNight.h"
#include "scenes/Intro.h"
#include "scenes/KingOfCounty.h"
#include "scenes/NameEntry.h"
#include "scenes/Newspaper.h"
#include "scenes/SaveLoadScene.h"
#include "scenes/Vl2Ending.h"

#include <SDL.h>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <limits>

State& GetState() {
    static State state;
    return state;
}

State::State()
    : racerPool_(std::make_unique<RacerPool>()), roster_(std::make_unique<Roster>(*this)),
      catalog_(std::make_unique<CarCatalog>()) {}

// The members end in reverse order: the scene objects before the asset manager whose
// pictures they show.
State::~State() = default;

bool State::IsGame2() const {
    return assets_ && assets_->GetGame() == kGame2;
}

void State::SetPlayerName(const std::string& name) {
    playerName_ = name.empty() ? "Player" : name;
}

void State::CreditBankroll(std::int64_t amount) {
    bankroll_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{bankroll_} + amount,
                                                                   std::numeric_limits<std::int32_t>::min(),
                                                                   std::numeric_limits<std::int32_t>::max()));
}

void State::SetPendingRace(int type, int bet, bool pinkSlip) {
    pendingRaceType_ = type;
    // A stake is never below nothing: a negative one would pay the player for losing.
    pendingBet_ = std::max(bet, 0);
    pendingPinkSlip_ = pinkSlip;
}

void State::SetTrackVariant(int variant) {
    trackVariant_ = ((variant % 10) + 10) % 10;
}

namespace {

// A table the executable does not give is one more loss in that file's one warning.
void NoteUnlessLoaded(AssetManager& assets, bool loaded, const char* loss) {
    if (!loaded)
        assets.NoteAmigaExeLoss(loss);
}

// Roadside objects whose picture lib.p holds as an animated sheet or an opaque picture find
// nothing under the plain kind the race asks for: told as those outside are, and quiet after.
void NoteRoadsideOfWrongKind(AssetManager& assets, const RoadsideTable& table, GameId game,
                             std::size_t pictures, int named) {
    std::vector<int> wrong;
    for (const int picture : RoadsidePictureNumbers(table))
        if (static_cast<std::size_t>(picture) < pictures && LibPAssetKind(1, picture, game) != kAssetPlain)
            wrong.push_back(picture);
    if (wrong.empty())
        return;
    for (const int picture : wrong)
        assets.NotePictureOfWrongKind(game, picture, kAssetPlain);
    const int lost = static_cast<int>(wrong.size());
    const std::string where =
        " name lib.p pictures of another kind, the first: " + std::to_string(wrong.front()) + ")";
    assets.NoteAmigaExeLoss(lost == named ? "roadside pictures (all " + std::to_string(lost) +
                                                " numbers in its table" + where
                                          : std::to_string(lost) + " of the " + std::to_string(named) +
                                                " roadside pictures (their numbers" + where);
}

// Roadside objects whose picture number lies outside lib.p are drawn as nothing: told here, in
// the executable's line, and the race's lookups of those numbers then stay quiet.
void NoteRoadsideOutsideLibP(AssetManager& assets, const RoadsideTable& table, GameId game) {
    const std::size_t pictures = assets.GetLibrary(game).entries.size();
    const RoadsidePicturesOutside outside = FindRoadsidePicturesOutside(table, pictures);
    NoteRoadsideOfWrongKind(assets, table, game, pictures, outside.named);
    if (outside.pictures.empty())
        return;
    for (const int picture : outside.pictures)
        assets.NotePictureOutsideLibP(game, picture);
    const int lost = static_cast<int>(outside.pictures.size());
    const std::string where = " outside the " + std::to_string(pictures) +
                              "-picture lib.p, the first: " + std::to_string(outside.pictures.front()) + ")";
    assets.NoteAmigaExeLoss(lost == outside.named
                                ? "roadside pictures (all " + std::to_string(lost) +
                                      " numbers in its table lie" + where
                                : std::to_string(lost) + " of the " + std::to_string(outside.named) +
                                      " roadside pictures (their numbers lie" + where);
}

// The tables the race reads with these same calls, told here so that no race repeats them. The
// DOS art draws its own roadside, hazards and gauges.
void NoteRaceTableLosses(AssetManager& assets, const std::vector<unsigned char>& exe, bool game2) {
    if (IsDosArt())
        return;
    const RoadsideTable roadside = LoadGameRoadsideTable(exe, game2);
    NoteUnlessLoaded(assets, roadside.count > 0, "roadside scenery");
    NoteRoadsideOutsideLibP(assets, roadside, game2 ? kGame2 : kGame1);
    if (game2) {
        NoteUnlessLoaded(assets, vlrace::Vl2Gauges{}.Load(exe), "gauge needles");
        NoteUnlessLoaded(assets, ReadHazardShapes(exe).has_value(),
                         "road hazard shapes (using a built-in copy)");
    } else {
        NoteUnlessLoaded(assets, !LoadNeedleTable(exe).empty(), "gauge needles");
    }
}

// Grudge night's captions a cut executable does not hold whole: the night shows them cut or
// empty. Its other texts are game texts, told with them.
void NoteCutGrudgeCaptions(AssetManager& assets, const std::vector<unsigned char>& exe, bool game2) {
    if (game2 && GrudgeCaptionsCut(exe))
        assets.NoteAmigaExeLoss("grudge night captions");
}

[[noreturn]] void TellFailedStart(const std::exception& e) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to initialize game state: %s", e.what());
    throw;
}

} // namespace

void State::Init(bool debug, const std::string& gameDir, bool mute, int game, bool dos) {
    Load(debug, gameDir, mute, game, dos);
    OpenSound(!mute);
}

void State::DropScenes() {
    currentScene_ = nullptr;
    garage_.reset();
    diner_.reset();
    gasStation_.reset();
    driving_.reset();
    newspaper_.reset();
    kingOfCounty_.reset();
    nameEntry_.reset();
    saveLoad_.reset();
    gameOverMenu_.reset();
    ending_.reset();
    vl2Ending_.reset();
    intro_.reset();
    grudgeNight_.reset();
}

void State::Load(bool debug, const std::string& gameDir, bool mute, int game, bool dos) {
    try {
        debug_ = debug;
        // A second start (tests) drops the scenes before the assets they show.
        DropScenes();
        // The models of a game started before are not this game's.
        catalog_ = std::make_unique<CarCatalog>();
        assets_ = std::make_unique<AssetManager>();
        assets_->Load(gameDir, mute, game, dos);
        assets_->ReadAssets();

        const bool game2 = IsGame2();
        ReadOwnCarSpecs(game2);
        LoadBetTables(assets_->GetCurrentDataFile());

        const std::vector<unsigned char>& exe = assets_->GetCurrentAmigaExe();
        NoteUnlessLoaded(*assets_, LoadPhysicsTables(exe, game2), "physics tables (using built-in ones)");
        NoteUnlessLoaded(*assets_, LoadScoringTables(exe, game2), "scoring tables (using built-in ones)");
        NoteUnlessLoaded(*assets_, LoadTrackVariantTable(exe, game2),
                         "track variant table (using a built-in one)");
        if (game2) {
            NoteUnlessLoaded(*assets_, LoadSineTable(exe), "sine table (using computed values)");
            NoteUnlessLoaded(*assets_, LoadAqueductShapeTable(exe),
                             "aqueduct shape table (using a built-in copy)");
            NoteUnlessLoaded(*assets_, LoadAqueductStarTable(exe),
                             "aqueduct star table (using a built-in copy)");
        }
        NoteRaceTableLosses(*assets_, exe, game2);
        NoteCutGrudgeCaptions(*assets_, exe, game2);

        // The data file's picture numbers outside lib.p are known before the cars and scenes ask
        // for them, and told once the cars are set up, with any reason the cars gave before: a
        // data file that gives no car ends the start, told by that alone.
        const GameId running = assets_->GetGame();
        const std::size_t pictures = assets_->GetLibrary(running).entries.size();
        const DataFilePicturesOutside dataOutside =
            FindDataFilePicturesOutside(assets_->GetCurrentDataFile(), running, pictures, !IsDosArt());
        for (const int picture : dataOutside.numbers)
            assets_->NotePictureOutsideLibP(running, picture);
        for (const int picture : dataOutside.wrongKind)
            assets_->NotePictureOfWrongKind(running, picture, kAssetPlain);

        SetUpCarsAndOpponents();
        for (const std::string& loss : dataOutside.Losses())
            assets_->NoteDataFileLoss(running, dataOutside.Reason(pictures), loss, true);
        RegisterOwnedCarsRefresh();
        CreateScenes();
        // The cars and scenes made above asked for their pictures: one warning per damaged file.
        assets_->ReportBorrowedPicturesMissing();
        assets_->ReportLeftOut();
    } catch (const std::exception& e) {
        // What the start's pictures lost is told even when something after them ends it.
        if (assets_)
            assets_->ReportLeftOut();
        TellFailedStart(e);
    }
}

void State::OpenSound(bool soundOn) {
    if (!assets_)
        return;
    try {
        std::unique_ptr<AudioManager> dropped = assets_->OpenSound(soundOn);
        if (dropped) {
            // The car scenes and the race keep the AudioManager they were made with and call
            // it as they go: they let go of it before it goes, and play on silent, as in a
            // muted start (everything else asks the asset manager for it each time).
            for (CarScene* scene : std::initializer_list<CarScene*>{garage_.get(), diner_.get(),
                                                                    gasStation_.get(), ending_.get()})
                if (scene)
                    scene->SetAudioManager(nullptr);
            if (driving_ && driving_->GetRacing())
                driving_->GetRacing()->SetAudio(nullptr);
            dropped.reset();
        }
    } catch (const std::exception& e) {
        TellFailedStart(e);
    }
}

void State::CreateScenes() {
    garage_ = std::make_unique<Garage>();
    diner_ = std::make_unique<Diner>();
    gasStation_ = std::make_unique<GasStation>();
    driving_ = std::make_unique<Driving>();
    newspaper_ = std::make_unique<Newspaper>();
    nameEntry_ = std::make_unique<NameEntry>();
    saveLoad_ = std::make_unique<SaveLoadScene>();
    gameOverMenu_ = std::make_unique<GameOverMenu>();
    ending_ = std::make_unique<Ending>();
    vl2Ending_ = std::make_unique<Vl2Ending>();
    intro_ = std::make_unique<Intro>();
    grudgeNight_ = std::make_unique<GrudgeNight>();

    garage_->Init(debug_);
    diner_->Init(debug_);
    gasStation_->Init(debug_);
    newspaper_->Init(debug_);
    driving_->Init(debug_);
    nameEntry_->Init(debug_);
    saveLoad_->Init(debug_);
    gameOverMenu_->Init(debug_);
    ending_->Init(debug_);
    vl2Ending_->Init(debug_);
    intro_->Init(debug_);
    grudgeNight_->Init(debug_);
}

std::string State::GetDateString() const {
    return FormatGameDate(static_cast<std::uint32_t>(elapsedTicks_), IsGame2() ? 1969 : 1963);
}

std::string State::GetClockString() const {
    return FormatGameClock(static_cast<std::uint32_t>(elapsedTicks_));
}

bool State::SkipIntro() const {
    return assets_ && assets_->SkipIntro();
}

void State::SaveSettings() {
    if (assets_)
        assets_->SaveSettings();
}
