// The two read-only garage panels: the current car's parts, fuel and top speed, and the
// game's calendar with today marked.
#include "garage/Garage.h"

#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/GameCalendar.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/CarInfoText.h"
#include "garage/GarageRules.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "gfx/SFont/SFont.h"
#include "scenes/NewspaperRules.h"
#include "ui/Dialog.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr SDL_Color kWhite{255, 255, 255, 255};

// The size of the calendar page its file left out, from its record: nothing when the page is not
// left out (game 1's files are not there), no size when the record is not one of a page on the
// screen (the calendar then spans nothing, and any click closes it).
std::optional<SDL_Point> LeftOutPageSize(const AssetManager& assets, const Asset& page) {
    const std::optional<std::pair<int, int>> record = assets.LeftOutPictureSize(page);
    if (!record)
        return std::nullopt;
    const auto [w, h] = *record;
    // A record of 320 by 200 still passes, while 321 by 200 becomes {0, 0}. That is a size and not
    // an empty result, so ShowCalendarDialog goes on and opens instead of giving up.
    if (w <= 0 || h <= 0 || w > 320 || h > 200)
        return SDL_Point{0, 0};
    return SDL_Point{w, h};
}

// The panel's lines from the top down: plain, indented, or a text with a value at the right edge.
class InfoLines {
  public:
    // Keeps a reference to the config and appends to its texts, so the config must outlive this
    // object and may be moved into a dialog only after the last line has been added.
    InfoLines(DialogConfig& config, SFont_Font* font, int x, int y, int step, int width, int indent,
              int right)
        : config_(config), font_(font), x_(x), y_(y), step_(step), width_(width), indent_(indent),
          right_(right) {}

    // The top of the next line to be written, which is also the bottom of the text so far;
    // ShowCarInfoDialog sizes the panel from it.
    int Y() const { return y_; }
    void SetY(int y) { y_ = y; }
    void Skip() { y_ += step_; }
    void Plain(const std::string& text) {
        config_.texts.push_back({{x_, y_, width_ - 16, 10}, text, kWhite, false});
        y_ += step_;
    }
    void Indented(const std::string& text) {
        config_.texts.push_back({{x_ + indent_, y_, width_ - 26, 10}, text, kWhite, false});
        y_ += step_;
    }
    // Adds two texts at the same height but moves down just one step. The value is placed by its
    // measured width: with the right edge at 271, a value 20 pixels wide starts at 251.
    void Value(const std::string& text, const std::string& value) {
        config_.texts.push_back({{x_, y_, width_ - 16, 10}, text, kWhite, false});
        const int w = SFont_TextWidth(font_, value.c_str());
        config_.texts.push_back({{right_ - w, y_, w, 10}, value, kWhite, false});
        y_ += step_;
    }

  private:
    DialogConfig& config_;
    SFont_Font* font_;
    int x_;
    int y_;
    int step_;
    int width_;
    int indent_;
    int right_;
};

// A model without a maker of its own gets the one belonging to its body, so part names can still
// be looked up by maker.
int CarMaker(const Car& car) {
    const CarModel& model = car.GetModelRef();
    return model.maker == kMakerAny ? MakerOfBody(model.model_index) : model.maker;
}

// Writes the parts under the names found in the game's data. Engine, manifold, carburetors and
// gearbox appear only when fitted; tires, exhaust, muffler and differential are looked up without
// such a check.
void Game2Lines(const Car& car, InfoLines& lines) {
    const int maker = CarMaker(car);
    // Parts the game's data has no name for are left out.
    auto data = [&lines](int category, int partMaker, int kind, int wear) {
        // An empty name returns before anything is written, so the position does not move and no
        // gap appears. A negative wear, passed for exhaust, muffler and differential, means the
        // name stands without a value.
        const std::string name = PartNameFromGameData(category, partMaker, kind);
        if (name.empty())
            return;
        if (wear < 0)
            lines.Plain(name);
        else
            lines.Value(name, garage::SpareWearLabel(wear));
    };
    auto indented = [&lines](int category, int partMaker, int kind) {
        const std::string name = PartNameFromGameData(category, partMaker, kind);
        if (!name.empty())
            lines.Indented(name);
    };
    if (car.IsEngineFitted())
        data(kPartEngine, maker, car.GetEngineType(), car.GetEngine().wear);
    if (car.IsManifoldFitted())
        indented(kPartManifold, maker, car.GetManifoldType());
    for (int slot = 0; slot < kCarburetorSlots; ++slot)
        if (car.HasCarburetorAt(slot))
            indented(kPartCarburetor, kMakerAny, car.GetCarburetorAt(slot).type);
    if (car.IsGearboxFitted())
        data(kPartTransmission, maker, car.GetGearbox().type, car.GetGearbox().wear);
    data(kPartTires, kMakerAny, car.GetTireClass(), car.GetTires().wear);
    data(kPartExhaust, maker, car.GetExhaust(), -1);
    data(kPartMuffler, kMakerAny, car.GetMuffler(), -1);
    data(kPartDifferential, kMakerAny, car.GetDifferential(), -1);
}

// Builds the part texts from the maker's name and the part's type instead of looking names up in
// the game's data. It has no lines for exhaust, muffler or differential.
void Game1Lines(const Car& car, InfoLines& lines) {
    const std::string maker = garage::CarInfoMakerName(CarMaker(car));
    if (car.IsEngineFitted()) {
        const EnginePart engine = car.GetEngine();
        // Starts from the fitted engine's own figure, which is replaced when the car has a spec
        // engine class of 0 or more. Only the size is taken from the engine built for that; the
        // wear shown is still the fitted engine's.
        int cubicInches = engine.cubic_inches;
        // A car built from its spec carries the figures of its class's engine.
        if (car.GetSpecEngineClass() >= 0)
            cubicInches = EnginePart(car.GetEngineType(), 0, 0, CarMaker(car), 290).cubic_inches;
        lines.Value(garage::EngineInfoText(maker, car.GetEngineType(), cubicInches),
                    garage::SpareWearLabel(engine.wear));
    }
    if (car.IsManifoldFitted())
        lines.Indented(garage::ManifoldInfoText(maker, car.GetManifoldType()));
    // Game 1's DOS art gives each occupied carburetor slot its own line. Other art has one summary
    // line with the count and a single type, and no line when the count is 0.
    if (IsGame1DosArt()) {
        for (int slot = 0; slot < kCarburetorSlots; ++slot)
            if (car.HasCarburetorAt(slot))
                lines.Indented("  " + garage::CarburetorInfoText(car.GetCarburetorAt(slot).type));
    } else if (const int count = car.CountCarburetors(); count > 0) {
        lines.Indented(garage::CarburetorSummaryText(count, car.GetCarburetor().type));
    }
    if (car.IsGearboxFitted()) {
        const Part gearbox = car.GetGearbox();
        lines.Value(garage::TransmissionInfoText(gearbox.picture_id, maker),
                    garage::SpareWearLabel(gearbox.wear));
    }
    lines.Value(garage::TireInfoText(car.GetTireClass()), garage::SpareWearLabel(car.GetTires().wear));
}

} // namespace

// Collects the texts first and fixes the panel's rectangle last, because its height can depend on
// how many lines were written. Without a current car the panel still opens, with just its title
// and rule.
void Garage::ShowCarInfoDialog() {
    AssetManager* assets = GetState().GetAssetManager();
    SFont_Font* font = LookUpMainFont();
    const bool g2dos = IsGame2DosArt();
    const bool game2 = assets && assets->GetGame() == kGame2;
    SDL_Rect r = g2dos ? SDL_Rect{32, 25, 256, 140} : SDL_Rect{37, 27, 246, 116};
    const int step = g2dos ? 10 : SFont_TextHeight(font);

    DialogConfig config;
    config.font = font;
    config.fillColor = {0, 208, 0, 255};
    config.borderColor = {0, 111, 239, 255};
    config.texts.push_back({{r.x + 3, g2dos ? r.y : r.y + 3, r.w - 6, 10}, "Car parts", kWhite, true});
    SDL_Rect line{r.x + 3, r.y + 14, r.w - 6, 1};
    const int indent = g2dos ? 5 : game2 ? 8 : 10;
    InfoLines lines(config, font, g2dos ? 32 : r.x + 8, r.y + 20, step, r.w, indent,
                    g2dos ? 272 : r.x + r.w - 12);

    if (const Car* car = GetState().GetCurrentCar()) {
        if (game2) {
            // Game 2 starts its lines higher than the position given to the constructor, and the
            // rule under the title moves up with them: outside DOS art from r.y + 14 to r.y + 12.
            lines.SetY(g2dos ? 36 : r.y + 14);
            line = g2dos ? SDL_Rect{32, 34, 256, 1} : SDL_Rect{line.x, r.y + 12, line.w, 1};
            Game2Lines(*car, lines);
        } else {
            Game1Lines(*car, lines);
        }
        lines.Skip();
        char text[48];
        // A tank read from an odd save may hold less than nothing; it shows as empty.
        std::snprintf(text, sizeof text, "Fuel     %d gallons.", std::max(0, car->GetFuelTenths()) / 10);
        lines.Plain(text);
        if (!game2)
            lines.Skip();
        std::snprintf(text, sizeof text, "Max speed %d mph.", car->GetRating());
        lines.Plain(text);
        // Lets the panel grow with its text but never shrink. With r.y at 27 and the next line at
        // 160, the height becomes 160 - 27 + 6 = 139 instead of 116.
        if ((game2 && !g2dos) || IsGame1DosArt())
            r.h = std::max(r.h, lines.Y() - r.y + 6);
    }
    // Widens the frame by 3 pixels on each side, from {32, 25, 256, 140} to {29, 22, 262, 146}. It
    // comes after the texts are placed, so they do not shift with it.
    if (g2dos)
        r = {r.x - 3, r.y - 3, r.w + 6, r.h + 6};

    config.rect = r;
    config.panels = {r};
    config.fills = {line};
    // Hides the dialog instead of destroying it, since this callback belongs to the config handed
    // to that same dialog. The object stays until the next opening replaces it.
    config.onClose = [this] {
        if (carInfoDialog_)
            carInfoDialog_->Hide();
        ShowDialog(nullptr);
    };
    carInfoDialog_ = std::make_unique<Dialog>(std::move(config));
    carInfoDialog_->Show();
    ShowDialog(carInfoDialog_.get());
}

// Opens the calendar page for today's date with a mark on the day. A missing page picture can be
// replaced by its recorded size, and a missing mark picture just leaves the day unmarked.
void Garage::ShowCalendarDialog() {
    AssetManager* assets = GetState().GetAssetManager();
    if (!assets)
        return;
    // A negative tick count is raised to 0 before the cast, which would otherwise turn it into a
    // huge unsigned number and a date far off.
    const auto ticks = static_cast<std::uint32_t>(std::max(0, GetState().GetElapsedTicks()));
    const CalendarDate date = MakeCalendarDate(ticks);

    // The calendar pictures are game 1's; game 2's Amiga art borrows them.
    if (!IsDosArt() && assets->GetGame() != kGame1 && !assets->IsGameLoaded(kGame1))
        assets->LoadGameData(kGame1, nullptr);
    // Two pictures cover the calendar: month 7 still uses 320, month 8 and later use 319.
    const Asset page{kAssetPlain, 1, date.month <= 7 ? 320 : 319, kGame1};
    Bitmap* calendar = assets->IsGameLoaded(kGame1) || IsDosArt() ? assets->GetAsset(page) : nullptr;
    // A page its file left out costs its picture only: the calendar opens in its place, with
    // today's mark.
    const std::optional<SDL_Point> leftOut = calendar ? std::nullopt : LeftOutPageSize(*assets, page);
    // Past this check there is either a picture or a recorded size, which is what makes reading
    // leftOut below valid when calendar is null.
    if (!calendar && !leftOut) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to load calendar bitmap");
        return;
    }
    const SDL_Rect size = calendar ? calendar->GetRect() : SDL_Rect{0, 0, leftOut->x, leftOut->y};
    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = {80, 4, size.w, size.h};
    config.fillColor = {0, 0, 0, 0};
    config.borderColor = {0, 0, 0, 0};
    if (calendar)
        config.images["calendar"] = DialogImage{calendar, {80, 4, size.w, size.h}, 0, {0, 0, 0, 0}};

    if (Bitmap* highlight = assets->GetAsset(Asset{kAssetPlain, 1, 279, kGame1})) {
        CalendarCell cell = CalendarCellPosition(date.month, date.day);
        if (IsGame1DosArt()) {
            cell.x += 2;
        } else if (IsGame2DosArt()) {
            // Game 2's DOS page has its own grid: columns 18 pixels apart, weeks 7 pixels apart,
            // and a separate top for each month block. An e of 36 in month 7 is column 1, so x is
            // 51; its week 5 is that block's first, so y is 107.
            constexpr int kFirstWeek[4] = {0, 5, 9, 14};
            constexpr int kTop[4] = {14, 107, 15, 105};
            const int e = GameDayFromTicks(ticks) + 22;
            // Months 6 to 9 map to blocks 0 to 3. Clamping keeps an earlier or later month inside
            // the two tables by using the nearest end.
            const int m = std::clamp(date.month - 6, 0, 3);
            cell.x = e % 7 * 18 + 33;
            cell.y = (e / 7 - kFirstWeek[m]) * 7 + kTop[m];
        }
        const SDL_Rect mark = highlight->GetRect();
        // The cell is measured from the page's corner, which sits at 80, 4 on the screen, so a
        // cell x of 51 puts the mark at 131.
        config.images["date_highlight"] =
            DialogImage{highlight, {80 + cell.x, 4 + cell.y, mark.w, mark.h}, 1, {0, 0, 0, 0}};
    }
    config.onClose = [this] {
        if (calendarDialog_)
            calendarDialog_->Hide();
        ShowDialog(nullptr);
    };
    // The assignment below destroys the previous calendar dialog. If dialog_ still points to it,
    // it has to be cleared first, or ShowDialog would run with a pointer to a destroyed object.
    if (dialog_ == calendarDialog_.get())
        dialog_ = nullptr;
    calendarDialog_ = std::make_unique<Dialog>(std::move(config));
    calendarDialog_->Show();
    ShowDialog(calendarDialog_.get());
}
