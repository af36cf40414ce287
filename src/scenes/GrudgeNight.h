#pragma once
// Rodada Raraz: game 2's bracket night. The garage sets up the field and takes the entry fee,
// the player's qualifying run sets the dial-in, and four bracket rounds follow, each raced in
// the race scene; between the races this screen shows the field, the next opponent or the
// standings over the last race's picture.
#include "gfx/Label.h"
#include "race/RaceRng.h"
#include "scene/Scene.h"
#include "scenes/GrudgeRules.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class Bitmap;
class Car;
class CarBitmap;
class Rectangle;

class GrudgeNight : public Scene {
  public:
    enum Slide { kPanelSlide = 0, kTitleSlide, kCarSlide, kFaceSlide };

    GrudgeNight();
    ~GrudgeNight() override;

    void Init(bool debug) override;
    void OnSceneEnter() override;
    void Draw() override;
    bool HandleEvent(const SDL_Event& event) override;

    // A new night: the fee, the field and the texts. The caller has checked the bankroll.
    void SetupField();
    // One finished race of the night, as the race end reports it.
    void RecordRaceResult(bool won, bool abnormal, int time, int shownTime, bool runOff);
    // The line the race end shows for the last race.
    std::string StatusText();
    // The next race, or back to the garage once the night is over for the player.
    void Continue();
    void StartRace();

    // The scale that fits a car of this size into 200 x 66, never above 1.
    static double CarPictureScale(int modelWidth, int modelHeight);
    // Where the generator's seed comes from (SDL's millisecond ticks by default).
    static void SetSeedTicksForTesting(std::function<std::uint32_t()> ticks);

    const vlrace::GrudgeRun& GetRun() const { return run_; }
    std::span<const vlrace::GrudgeFieldEntry> GetField() const { return field_; }
    const std::vector<std::string>& GetNames() const { return names_; }
    const Label& GetHeading() const { return heading_; }
    const Label& GetTextLabel() const { return textLabel_; }
    const Label& GetFieldLabel(int i) const { return fieldLabels_[static_cast<std::size_t>(i)]; }
    const Label& GetStandingLabel(int i) const { return standingLabels_[static_cast<std::size_t>(i)]; }
    const Label& GetOpponentLabel() const { return opponentLabel_; }
    const Label& GetModelLabel() const { return modelLabel_; }
    const std::array<int, 4>& GetSlides() const { return slides_; }
    bool IsArmed() const { return armed_; }
    Bubble* GetStatusBubble() const { return statusBubble_.get(); }
    const Rectangle* GetPanel() const { return panel_.get(); }
    SDL_Surface* GetBackdropSurface() const { return backdropSurface_; }
    const CarBitmap* GetShownCar() const { return shownCar_; }
    const Bitmap* GetShownFace() const { return shownFace_; }
    vlrace::Rng& GetGenerator() { return rng_; }

  private:
    const GrudgeTexts& Texts();
    void RebuildBracketText();
    void ShowNextOpponent();
    void FillStandings();
    void ShowStatusBubble();
    bool Sliding() const;
    void DrawBackdrop();
    void DrawPictures();
    void DrawLabels();

    vlrace::GrudgeRun run_;
    std::vector<std::string> names_;
    std::array<vlrace::GrudgeFieldEntry, kGrudgeFieldSize> field_{};
    Label heading_;
    Label textLabel_;
    std::array<Label, kGrudgeFieldSize> fieldLabels_;
    std::unique_ptr<Rectangle> panel_;
    std::unique_ptr<Bubble> statusBubble_;
    Label opponentLabel_;
    Label modelLabel_;
    std::map<Car*, std::unique_ptr<CarBitmap>> carPictures_;
    CarBitmap* shownCar_ = nullptr;
    Bitmap* shownFace_ = nullptr;
    SDL_Texture* backdrop_ = nullptr;
    SDL_Surface* backdropSurface_ = nullptr;
    std::array<Label, kGrudgeFieldSize> standingLabels_;
    vlrace::Rng rng_;
    bool armed_ = false;
    int lastShownTime_ = 0;
    int lastTime_ = 0;
    std::array<int, 4> slides_{};
    GrudgeTexts texts_;
    bool textsRead_ = false;
};
