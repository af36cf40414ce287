/*
 * Runs the title sequence and then moves on to the entry scene. Init loads either three DOS
 * pictures or the animation's images and palettes, and OnSceneEnter, which has to come after it,
 * rewinds the state and starts on them. From then on Update turns elapsed time into picture
 * changes or fixed player steps and plays the cues those steps collect, while Draw shows the
 * current picture or the player's front frame. Running out of material and pressing a key or
 * button both lead to Finish, whose done_ flag stops Update and lets the completed fade-out switch
 * the scene.
 */
#include "scenes/Intro.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/DosExeBlocks.h"
#include "data/DosLibrary.h"
#include "data/GameId.h"
#include "data/LibStart.h"
#include "game/PartTables.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "gfx/Renderer.h"
#include "scenes/IndexedFrame.h"

#include <algorithm>
#include <exception>
#include <random>

namespace {

// Of the first DOS library, in the order they are shown.
constexpr int kDosPictures[3] = {2, 0, 3};
// Divided by a note period this gives the rate handed to PlaySound: 3579545 / 350 is 10227 in
// whole numbers.
constexpr int kPaulaClock = 3579545;

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// The 16 EGA colour indices game 1's DOS executable keeps for intro pictures.
std::vector<VlLibColor> DosExePalette(const AssetManager& assets, const DosExeBlock& block) {
    const std::vector<unsigned char> indices = assets.GetDosExeData(block);
    return MakeEgaPalette(indices);
}

int RandomUpTo(int last) {
    return std::uniform_int_distribution<int>(0, last)(GetRandomEngine());
}

bool IsFunctionOrEscape(SDL_Keycode key) {
    return key == SDLK_ESCAPE || (key >= SDLK_F1 && key <= SDLK_F12);
}

} // namespace

Intro::Intro() : Scene(Asset{kAssetPlain, 1, 0, 0}, 0) {}

Intro::~Intro() = default;

void Intro::Init(bool debug) {
    Scene::Init(debug);
    // Init may run again on other files: nothing of the last ones stays.
    game1Pictures_ = {};
    game2Pictures_.clear();
    game2Palettes_.clear();
    for (auto& picture : dosPictures_)
        picture.reset();
    game2Dos_ = false;
    AssetManager* assets = Assets();
    dosForm_ = assets && IsDosArt();
    if (!assets)
        return;
    if (IsGame1DosArt()) {
        const std::vector<VlLibColor> first = DosExePalette(*assets, kGame1DosIntroColours);
        const std::vector<VlLibColor> last = DosExePalette(*assets, kGame1DosIntroLastColours);
        // The third picture has colours of its own; the first two share a set.
        for (int i = 0; i < 3; ++i)
            dosPictures_[static_cast<std::size_t>(i)] =
                assets->MakeLib1Picture(kDosPictures[i], i == 2 ? last : first);
        return;
    }
    if (IsGame2DosArt()) {
        const std::uint8_t standard[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        const std::vector<VlLibColor> colours = MakeEgaPalette(standard);
        for (int i = 0; i < 3; ++i)
            dosPictures_[static_cast<std::size_t>(i)] = assets->MakeLib1Picture(kDosPictures[i], colours);
        game2Dos_ = true;
        return;
    }

    const std::vector<unsigned char>& bytes = assets->GetLibStart();
    // If reading throws, this stays empty and no picture is loaded. For game 2 that leaves
    // game2Pictures_ empty, so OnSceneEnter takes the StartGame1 branch, whose blank images are
    // skipped when drawn.
    BitmapLibrary library;
    try {
        library = ReadBitmapLibrary(bytes);
    } catch (const std::exception& e) {
        // The start told the file, with what it costs, in the report.
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Intro: libstart.p unreadable: %s", e.what());
    }
    std::uint64_t decoded = 0;
    if (assets->GetGame() == kGame2) {
        game2Pictures_.resize(library.entries.size());
        // A picture that fails to decode keeps its slot as a blank image, so the picture numbers
        // in the player's script still match.
        for (std::size_t n = 0; n < library.entries.size(); ++n)
            LoadIntroImage(bytes, library, static_cast<int>(n), game2Pictures_[n], decoded);
        for (const Palette12& palette : assets->GetPaletteTable()) {
            IntroPalette colours{};
            std::copy_n(palette.begin(), std::min(palette.size(), colours.size()), colours.begin());
            game2Palettes_.push_back(colours);
        }
    } else {
        static_assert(std::tuple_size_v<decltype(game1Pictures_)> == kGame1IntroPictures);
        const std::size_t count = std::min(library.entries.size(), kGame1IntroPictures);
        for (std::size_t n = 0; n < count; ++n)
            LoadIntroImage(bytes, library, static_cast<int>(n), game1Pictures_[n], decoded);
    }
    frameTexture_.Renew();
}

const Bitmap* Intro::GetDosPicture(int stage) const {
    return stage >= 0 && stage < 3 ? dosPictures_[static_cast<std::size_t>(stage)].get() : nullptr;
}

void Intro::OnSceneEnter() {
    stepTime_ = 0;
    done_ = false;
    musicStarted_ = false;
    if (IsDosForm()) {
        // NextPicture steps this to 0 and clears pictureTime_, so the first picture starts the
        // same way as the later ones.
        dosStage_ = -1;
        NextPicture();
        PlayCue(8); // the DOS music starts with the first picture
        return;
    }
    if (!game2Pictures_.empty())
        player_.StartGame2(game2Pictures_, game2Palettes_);
    else
        player_.StartGame1(game1Pictures_);
    finishedSteps_ = 0;
    // The animation starts silent until its music cue.
    if (AssetManager* assets = Assets(); assets && assets->GetAudio())
        assets->GetAudio()->StopMusic();
}

void Intro::Update(std::uint64_t deltaMs) {
    Scene::Update(deltaMs);
    if (done_)
        return;
    if (IsDosForm()) {
        pictureTime_ += deltaMs;
        // Only game 2's third picture stays longer: 8219 ms against 5479 ms. Time left over at a
        // change is dropped, as NextPicture restarts the count.
        const std::uint64_t duration = game2Dos_ && dosStage_ == 2 ? kLongDosPictureMs : kDosPictureMs;
        if (pictureTime_ >= duration)
            NextPicture();
        return;
    }
    stepTime_ += deltaMs;
    std::vector<int> cues;
    int steps = 0;
    // Fixed steps keep the speed independent of the frame rate: from zero, 45 ms runs two steps
    // and leaves 5 ms for the next update. The cap holds one update to 10 steps, or 200 ms of
    // animation.
    while (stepTime_ >= kStepMs && steps < kMaxStepsPerUpdate) {
        stepTime_ -= kStepMs;
        ++steps;
        // Once the script has ended, the last image is held for 150 steps, which is 3 seconds.
        // Later steps of the same update may call Finish again; done_ makes that a no-op.
        if (player_.IsFinished()) {
            if (++finishedSteps_ >= kEndSteps)
                Finish();
        } else {
            player_.Step(cues);
        }
    }
    // A long frame is not caught up.
    if (steps == kMaxStepsPerUpdate && stepTime_ >= kStepMs)
        stepTime_ = 0;
    for (int cue : cues)
        PlayCue(cue);
}

void Intro::NextPicture() {
    pictureTime_ = 0;
    ++dosStage_;
    if (dosStage_ >= 3)
        Finish();
}

void Intro::Finish() {
    if (done_)
        return;
    done_ = true;
    // A sequence cut short before cue 8 has not started the music yet, so it is started here and
    // skipping does not lose it.
    if (!musicStarted_)
        PlayCue(8);
    StartFadeOut();
}

void Intro::OnFadeComplete() {
    Scene::OnFadeComplete();
    if (done_ && fadeState_ == FADE_HIDDEN)
        GetState().SetScene(SCENE_NAME_ENTRY);
}

void Intro::PlayCue(int n) {
    AssetManager* assets = Assets();
    AudioManager* audio = assets ? assets->GetAudio() : nullptr;
    if (!audio)
        return;
    switch (n) {
    case 0:
        audio->PlayAmigaNotePair(0, 150, 3);
        break;
    case 1:
        audio->PlayAmigaNotePair(0, 130, 1);
        break;
    case 2:
        audio->PlayAmigaNotePair(1, 165, 2);
        break;
    case 3:
        audio->PlaySound(9, 0.5625f, kPaulaClock / (320 + RandomUpTo(49)));
        break;
    case 4:
        audio->PlaySound(12, 1.0f, kPaulaClock / 350);
        break;
    case 5:
        audio->PlaySound(12, 1.0f, kPaulaClock / 450);
        break;
    case 6:
        audio->PlaySound(12, 1.0f, kPaulaClock / 400);
        break;
    case 7:
        audio->PlaySound(3, 0.75f, kPaulaClock / (220 + RandomUpTo(29)));
        break;
    case 8:
        // Set only when there is an audio manager; without one, Finish asks for this cue again and
        // nothing happens.
        musicStarted_ = true;
        audio->RestartMusic();
        break;
    default:
        break;
    }
}

void Intro::Draw() {
    SDL_Renderer* renderer = GetRenderer();
    if (IsDosForm()) {
        if (renderer) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
        }
        // The stage is -1 before the scene is entered and 3 once the last picture is over;
        // clamping keeps that last picture on screen during the fade-out.
        const int stage = std::clamp(dosStage_, 0, 2);
        if (Bitmap* picture = dosPictures_[static_cast<std::size_t>(stage)].get()) {
            picture->SetPosition(stage == 0 ? 40 : 0, stage == 0 ? 40 : 0);
            picture->SetVisible(true);
            picture->Draw();
        }
        return;
    }
    // The table is rebuilt at each draw because fades change the player's palette between steps.
    DrawIndexedFrame(frameTexture_, player_.GetFrontPixels(), HalfBrightTable(player_.GetCurrentPalette()));
}

bool Intro::HandleEvent(const SDL_Event& event) {
    const bool keyEvent = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
    if (keyEvent && IsFunctionOrEscape(event.key.keysym.sym))
        return false;
    const bool press = (event.type == SDL_KEYDOWN && !event.key.repeat) ||
                       event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONDOWN;
    if (press) {
        if (IsDosForm())
            NextPicture();
        else
            Finish();
        return true;
    }
    // Key releases and auto-repeats are swallowed without acting, so holding a key does not run
    // through the pictures.
    return keyEvent;
}
