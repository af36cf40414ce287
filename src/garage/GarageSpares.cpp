// The spare-part lists: the five swap lists that hand a chosen spare to the work that fits it,
// the list of every spare for selling, and the sale of one spare at the garage's price.
#include "garage/Garage.h"

#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/EngineBay.h"
#include "garage/GarageDialogRows.h"
#include "garage/GarageRules.h"
#include "gfx/AssetLookups.h"
#include "scenes/Newspaper.h"
#include "ui/ListDialog.h"

#include <random>

namespace {

// Turns the player's spares into list dialogs and acts on the chosen row. The swap lists put one
// row per spare in the order of the state's list, so the selected index finds the part;
// OnSwapListButton copies it, notes whether the car will refuse it and starts the swap. The
// selling list joins the categories into one, where each SpareRef remembers its category and its
// index there. SellSparePart builds that list again to find the row, and once more on "Yeah"
// before anything is sold. MakeSpareList lays out the dialogs from a SpareListSpec.
constexpr SDL_Color kListFill{0, 208, 0, 255};
constexpr SDL_Color kListBorder{0, 111, 239, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr int kSpareSaleTicks = 600;

// Fixed positions in screen pixels. The scroll buttons are not listed here, as MakeSpareList
// derives them from listFrame.
struct ListLayout {
    SDL_Rect dialog;
    SDL_Rect listFrame;
    SDL_Rect buttonFrame;
    SDL_Rect title;
    SDL_Rect titleLine;
    SDL_Rect list;
    SDL_Rect detail;
};

// The bay and transmission lists are narrow; tires and the spare parts wide.
constexpr ListLayout kNarrow{{20, 17, 245, 136}, {21, 18, 231, 95},  {21, 113, 231, 40}, {23, 21, 239, 10},
                             {24, 30, 239, 1},   {24, 31, 227, 80},  {23, 117, 227, 12}};
constexpr ListLayout kWide{{36, 26, 260, 136}, {37, 27, 246, 95},  {37, 123, 246, 40}, {39, 30, 240, 10},
                           {40, 39, 240, 1},   {40, 40, 242, 80},  {39, 127, 242, 12}};

// Copies spare i out of the list, or returns false and leaves `copy` alone when i is negative or
// past the end. Callers pass the copy on, so their choice does not hang on a reference into a list
// that the swap may change.
template <typename T> bool CopySpare(const std::vector<T>& spares, int i, T& copy) {
    if (i < 0 || static_cast<std::size_t>(i) >= spares.size())
        return false;
    copy = spares[static_cast<std::size_t>(i)];
    return true;
}

// Both ends are included, so Roll(0, 19) gives one of 20 values.
int Roll(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(GetRandomEngine());
}

} // namespace

// What tells one spare list from another. Callers fill it by position in braces, so a new field
// belongs after the existing ones or every such call shifts. The vertical place of the buttons
// comes from `wide`; their horizontal place is given here.
struct Garage::SpareListSpec {
    const char* title;
    const char* button0;
    const char* button1;
    // Start of the zone ids: "trans" gives "trans_switch_it" and "trans_scroll_top". The value
    // "spare_parts" also turns the two button ids into "_sell_it" and "_close".
    const char* prefix;
    bool wide;
    int button0X;
    int button1X;
    // Escape presses button 1.
    bool cancel;
    // Gets the button's id, 0 or 1.
    std::function<void(int)> onButton;
    // Gets the row the list reports as selected. Left empty, it is replaced by a function that
    // does nothing.
    std::function<void(int)> onActivate;
    // Game 2's bay names its list's zones apart and draws the title line under the list.
    std::array<const char*, 6> zoneIds{};
    // A width of 0 means the layout's own title line is used.
    SDL_Rect titleLine{0, 0, 0, 0};
};

std::unique_ptr<::ListDialog> Garage::MakeSpareList(const SpareListSpec& spec, std::vector<std::string> rows) {
    const ListLayout& layout = spec.wide ? kWide : kNarrow;
    const int buttonY = spec.wide ? 138 : 127;
    const SDL_Rect& frame = layout.listFrame;
    // The scroll buttons stand in a column two pixels right of the list frame, two hung from its
    // top and two from its bottom. For the narrow frame {21, 18, 231, 95} that is x 254, with top
    // at y 32, up at 48, down at 82 and bottom at 98.
    const int scrollX = frame.x + frame.w + 2;
    const SDL_Rect top{scrollX, frame.y + 14, 15, 15};
    const SDL_Rect up{scrollX, frame.y + 30, 15, 15};
    const SDL_Rect down{scrollX, frame.y + frame.h - 31, 15, 15};
    const SDL_Rect bottom{scrollX, frame.y + frame.h - 15, 15, 15};
    const SDL_Rect button0{spec.button0X, buttonY, 66, 16};
    const SDL_Rect button1{spec.button1X, buttonY, 66, 16};

    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = layout.dialog;
    config.fillColor = kListFill;
    config.borderColor = kListBorder;
    config.panels = {layout.listFrame, layout.buttonFrame};
    config.fills = {spec.titleLine.w > 0 ? spec.titleLine : layout.titleLine};
    config.texts.push_back({layout.title, spec.title, kWhite, true});
    for (int id : {0, 1}) {
        ButtonConfig button;
        button.rect = id == 0 ? button0 : button1;
        button.text = id == 0 ? spec.button0 : spec.button1;
        button.id = id;
        button.isDefault = id == 0;
        // Without `cancel` neither button is marked as the cancel button, as in the tire list.
        button.isCancel = id == 1 && spec.cancel;
        config.buttons.push_back(button);
    }
    const std::string prefix = spec.prefix;
    const bool sale = prefix == "spare_parts";
    auto rect = [](const SDL_Rect& r, const std::string& id, const std::string& text) {
        return Zone(id, text, r.x, r.y, r.w, r.h, true);
    };
    // The order is button 0, button 1, top, down, up, bottom, with down ahead of up. spec.zoneIds
    // is matched to it by index, so a change of order here has to be made there too.
    config.zones = {
        rect(button0, prefix + (sale ? "_sell_it" : "_switch_it"), spec.button0),
        rect(button1, prefix + (sale ? "_close" : "_forget_it"), spec.button1),
        rect(top, prefix + "_scroll_top", "\\"),
        rect(down, prefix + "_scroll_down", "]"),
        rect(up, prefix + "_scroll_up", "["),
        rect(bottom, prefix + "_scroll_bottom", "^"),
    };
    // The first id decides for the whole array: once it is set, all six zones are renamed, so the
    // other five must be filled as well. Place and hover text are carried over from the zone being
    // replaced.
    if (spec.zoneIds[0])
        for (std::size_t i = 0; i < config.zones.size(); ++i) {
            const Zone& z = config.zones[i];
            const SDL_Rect r = z.GetRect();
            config.zones[i] = Zone(spec.zoneIds[i], z.GetText(), r.x, r.y, r.w, r.h, true);
        }
    config.onZoneHover = [this](Zone& zone) {
        if (hud_)
            hud_->SetText(zone.GetText());
    };
    config.onButtonPressed = spec.onButton;

    ListDialogConfig list;
    list.items = std::move(rows);
    list.onSelect = spec.onActivate ? spec.onActivate : [](int) {};
    list.listRect = layout.list;
    list.selectionRect = layout.detail;
    list.topButtonRect = top;
    list.upButtonRect = up;
    list.downButtonRect = down;
    list.bottomButtonRect = bottom;
    list.rowHeight = 0;
    list.selectOnClick = false;
    return std::make_unique<::ListDialog>(std::move(config), std::move(list));
}

std::string Garage::TransmissionName(const Part& part) const {
    const Newspaper* paper = GetState().GetNewspaper();
    // Without a newspaper the lookup answers with an empty name, the same as a paper whose ads
    // have none, and the built-in name is used.
    return garage::TransmissionRowName(part, [paper](int kind, int maker) {
        return paper ? paper->TransmissionName(kind, maker) : std::string();
    });
}

std::string Garage::ManifoldName(const Part& part) const {
    const Newspaper* paper = GetState().GetNewspaper();
    return garage::ManifoldRowName(part, [paper](int kind, int maker) {
        return paper ? paper->ManifoldName(kind, maker) : std::string();
    });
}

std::string Garage::CarburetorName(const Part& part) const {
    const Newspaper* paper = GetState().GetNewspaper();
    return garage::CarburetorRowName(
        part, [paper](int kind, int) { return paper ? paper->CarburetorName(kind) : std::string(); });
}

std::string Garage::EngineName(const EnginePart& engine) const {
    const Newspaper* paper = GetState().GetNewspaper();
    return garage::EngineRowName(engine, [paper](int kind, int maker) {
        return paper ? paper->EngineName(kind, maker) : std::string();
    });
}

// With no spares the player gets a bubble and the previous list object is left as it was.
void Garage::ShowTransmissionDialog() {
    const std::vector<Part>& spares = GetState().GetSpareTransmissions();
    if (spares.empty()) {
        ShowBubble(1);
        return;
    }
    std::vector<std::string> rows;
    for (const Part& part : spares)
        rows.push_back(garage::SpareRowText(TransmissionName(part), part.wear));
    // The callback looks up transmissionList_ when a button is pressed; at this point the member
    // does not hold the new list yet. Slot -1 marks the gearbox, which is not part of the engine
    // bay.
    transmissionList_ = MakeSpareList({"Spare transmissions", "Change", "Forget it", "trans", false, 59, 160, true,
                                       [this](int id) { OnSwapListButton(transmissionList_.get(), id, -1); },
                                       {}},
                                      std::move(rows));
    ShowDialog(transmissionList_.get());
}

void Garage::ShowEngineDialog() {
    const std::vector<EnginePart>& spares = GetState().GetSpareEngines();
    if (spares.empty()) {
        ShowBubble(9);
        return;
    }
    std::vector<std::string> rows;
    for (const EnginePart& engine : spares)
        rows.push_back(garage::SpareRowText(EngineName(engine), engine.wear));
    engineList_ = MakeSpareList({"Spare engines", "Change", "Forget it", "engine", false, 59, 160, true,
                                 [this](int id) { OnSwapListButton(engineList_.get(), id, 0); }, {}},
                                std::move(rows));
    ShowDialog(engineList_.get());
}

void Garage::ShowManifoldDialog() {
    const std::vector<Part>& spares = GetState().GetSpareManifolds();
    if (spares.empty()) {
        ShowBubble(10);
        return;
    }
    std::vector<std::string> rows;
    for (const Part& part : spares)
        rows.push_back(garage::SpareRowText(ManifoldName(part), part.wear));
    manifoldList_ = MakeSpareList({"Spare manifolds", "Change", "Forget it", "manifold", false, 59, 160, true,
                                   [this](int id) { OnSwapListButton(manifoldList_.get(), id, 1); }, {}},
                                  std::move(rows));
    ShowDialog(manifoldList_.get());
}

void Garage::ShowCarburetorDialog(int slot) {
    // The bay has three carburettor slots; any other number names none.
    if (slot < 0 || slot > 2)
        return;
    const std::vector<Part>& spares = GetState().GetSpareCarburetors();
    if (spares.empty()) {
        ShowBubble(11);
        return;
    }
    // Remembered for the button callback, which adds 2 to reach the bay numbering: carburettor 1
    // is passed on as slot 3.
    carburetorSlot_ = slot;
    std::vector<std::string> rows;
    for (const Part& part : spares)
        rows.push_back(garage::SpareRowText(CarburetorName(part), part.wear));
    carburetorList_ =
        MakeSpareList({"Spare carburetors", "Change", "Forget it", "carb", false, 59, 160, true,
                       [this](int id) { OnSwapListButton(carburetorList_.get(), id, 2 + carburetorSlot_); }, {}},
                      std::move(rows));
    ShowDialog(carburetorList_.get());
}

// Without an engine bay this clears the dialog instead.
void Garage::ShowBayDialog() {
    ShowDialog(engineBay_ ? engineBay_->CurrentDialog() : nullptr);
}

// slot: -1 the transmission list, else the game-1 bay slot (0 engine, 1 manifold, 2-4
// carburettors 0-2).
void Garage::OnSwapListButton(::ListDialog* list, int id, int slot) {
    if (!list)
        return;
    State& state = GetState();
    const Car* car = state.GetCurrentCar();
    const bool hasCar = car != nullptr;
    // The 0 for a missing car has no effect on the refusal checks, since they refuse nothing
    // without a car.
    const int maker = car ? car->GetModelRef().maker : 0;
    // Backing out returns to the view the list belongs to: the gearbox installation for slot -1,
    // the engine bay for the rest.
    if (id != 0) {
        list->Hide();
        if (slot < 0)
            ShowDialog(transmissionInstallView_.get());
        else
            ShowBayDialog();
        return;
    }
    const int i = list->GetSelectedIndex();
    if (slot < 0) {
        // The old gearbox must be off first.
        if (transmissionSlotState_ != 2) {
            // The list is not hidden, so the choice can be repeated once the slot is free.
            ShowBubble(8);
            return;
        }
        Part copy;
        if (!CopySpare(state.GetSpareTransmissions(), i, copy))
            return;
        // The verdict is stored before the swap starts and does not stop it: a part that will be
        // refused still goes through StartTransmissionSwap.
        transmissionRefused_ = garage::TransmissionRefused(hasCar, copy, maker);
        list->Hide();
        StartTransmissionSwap(copy);
        ShowDialog(transmissionInstallView_.get());
        return;
    }
    if (slot == 0) {
        EnginePart copy;
        if (!CopySpare(state.GetSpareEngines(), i, copy))
            return;
        // As with the gearbox, the verdict is set before the swap. partRejected_ is indexed by bay
        // slot, 0 to 4, so each slot keeps its own.
        partRejected_[0] = garage::EngineRejected(hasCar, copy, maker);
        list->Hide();
        SwapEngine(copy);
    } else {
        const bool manifold = slot == 1;
        Part copy;
        if (!CopySpare(manifold ? state.GetSpareManifolds() : state.GetSpareCarburetors(), i, copy))
            return;
        // Read before the swap, so a manifold is checked against the engine type and a carburettor
        // against the manifold kind that are in the bay now. Without a car the default values
        // serve, and the checks ignore them.
        const BayParts bay = hasCar ? GetBayParts() : BayParts{};
        partRejected_[static_cast<std::size_t>(slot)] =
            manifold ? garage::ManifoldRejected(hasCar, copy, maker, bay.engineType)
                     : garage::CarburetorRejected(hasCar, copy, maker, bay.manifoldKind);
        list->Hide();
        if (manifold)
            SwapManifold(copy);
        else
            SwapCarburetor(slot - 2, copy);
    }
    // Reached after a started engine, manifold or carburettor swap; a failed copy has returned
    // earlier and left the list open.
    ShowBayDialog();
}

// With no spare tires this does nothing at all, where the other swap lists show a bubble.
void Garage::ShowTireDialog() {
    const std::vector<Part>& spares = GetState().GetSpareTires();
    if (spares.empty())
        return;
    std::vector<std::string> rows;
    for (const Part& tires : spares)
        rows.push_back(garage::SpareRowText(garage::TireRowName(tires), tires.wear));
    tireList_ = MakeSpareList({"Spare tires", "Switch it", "Forget it", "tire", true, 50, 201, false,
                               [this](int id) {
                                   ::ListDialog* list = tireList_.get();
                                   Part copy;
                                   // Checked before the list is hidden: \"Switch it\" without a
                                   // valid row leaves the list open. The other button needs no row
                                   // and just closes.
                                   if (id == 0 &&
                                       !CopySpare(GetState().GetSpareTires(), list->GetSelectedIndex(), copy))
                                       return;
                                   list->Hide();
                                   ShowDialog(nullptr);
                                   // The sets move only when the change itself starts.
                                   if (id == 0)
                                       StartTireChange(copy);
                               },
                               {}},
                              std::move(rows));
    ShowDialog(tireList_.get());
    // The list has at least one row here, so \"Switch it\" has a valid choice from the start.
    tireList_->SetSelection(0);
}


// Joins the spares into one list: engines, transmissions, manifolds, carburettors, tires,
// exhausts, mufflers, differentials. A row's place here differs from the index it stores: with two
// engines and three transmissions, row 3 is transmission 1. The selling code finds a row by its
// place and removes the spare by category and index, so the two must not be mixed up.
std::vector<Garage::SpareRef> Garage::BuildSpareList() {
    State& state = GetState();
    std::vector<SpareRef> list;
    auto add = [&list](int category, std::size_t index, const std::string& name, int cost, int wear) {
        list.push_back({category, static_cast<int>(index), garage::SpareRowText(name, wear), cost, wear});
    };
    // Engines have their own type, EnginePart, and so cannot go through the table of Part lists
    // below.
    const std::vector<EnginePart>& engines = state.GetSpareEngines();
    for (std::size_t i = 0; i < engines.size(); ++i)
        add(kPartEngine, i, EngineName(engines[i]), engines[i].cost, engines[i].wear);
    struct Category {
        int category;
        // Points into the state's own list; it is used just while this function runs.
        std::vector<Part>* spares;
    };
    const Category categories[] = {
        {kPartTransmission, &state.GetSpareTransmissions()},
        {kPartManifold, &state.GetSpareManifolds()},
        {kPartCarburetor, &state.GetSpareCarburetors()},
        {kPartTires, &state.GetSpareTires()},
        {kPartExhaust, &state.GetUnderCarSpares(kPartExhaust)},
        {kPartMuffler, &state.GetUnderCarSpares(kPartMuffler)},
        {kPartDifferential, &state.GetUnderCarSpares(kPartDifferential)},
    };
    for (const Category& c : categories)
        for (std::size_t i = 0; i < c.spares->size(); ++i) {
            const Part& part = (*c.spares)[i];
            std::string name;
            switch (c.category) {
            case kPartTransmission:
                name = TransmissionName(part);
                break;
            case kPartManifold:
                name = ManifoldName(part);
                break;
            case kPartCarburetor:
                name = CarburetorName(part);
                break;
            case kPartTires:
                name = garage::TireRowName(part);
                break;
            default:
                // The under-car parts follow the same rule as the others, own name first, but
                // without asking the newspaper.
                name = part.name.empty() ? UnderCarPartName(c.category, part) : part.name;
                break;
            }
            add(c.category, i, name, part.cost, part.wear);
        }
    return list;
}

void Garage::ShowSparePartsDialog() {
    std::vector<SpareRef> spares = BuildSpareList();
    if (spares.empty())
        return;
    std::vector<std::string> rows;
    // Taking the labels out is harmless, as this list is dropped on return and SellSparePart
    // builds its own.
    for (SpareRef& row : spares)
        rows.push_back(std::move(row.label));
    sparePartsList_ =
        MakeSpareList({"Spare parts", "Sell it", "Close", "spare_parts", true, 88, 178, true,
                       [this](int id) {
                           // \"Sell it\" sells the selected row, and picking a row through
                           // onActivate leads to the same SellSparePart.
                           if (id == 0) {
                               SellSparePart(sparePartsList_->GetSelectedIndex());
                               return;
                           }
                           sparePartsList_->Hide();
                           ShowDialog(nullptr);
                       },
                       [this](int row) { SellSparePart(row); }},
                      std::move(rows));
    ShowDialog(sparePartsList_.get());
}

// `index` is a row of the joined list. The method prices the row and asks; the sale itself happens
// in the confirmation's callback.
void Garage::SellSparePart(int index) {
    const std::vector<SpareRef> spares = BuildSpareList();
    if (index < 0 || static_cast<std::size_t>(index) >= spares.size())
        return;
    const SpareRef row = spares[static_cast<std::size_t>(index)];
    // Rolled once and captured by the callback, so the player is paid the amount that was shown. A
    // second roll on \"Yeah\" could give another price.
    const int price = SparePartResaleValue(row.category, row.cost, row.wear, Roll(0, 19));
    // When the price is not above 0, text 7 takes the place of the amount. The buttons stay the
    // same, so the part can still be given up.
    const std::string priceText = price > 0 ? GetGameTextWithNumber(6, price) : GetGameText(7);
    if (sparePartsList_)
        sparePartsList_->Hide();

    DialogConfig config = garage::SaleDialogConfig(row.label, "Yeah", "No thanks");
    config.texts.push_back({{38, 111, 248, 10}, priceText, kWhite, true});
    config.onButtonPressed = [this, row, index, price](int id) {
        if (id == 0) {
            State& state = GetState();
            // The list is built afresh: only the very row that was priced is sold.
            const std::vector<SpareRef> now = BuildSpareList();
            // The row must match in place and content. If an earlier spare has gone in the
            // meantime, another part may stand at this index; then nothing is paid or removed and
            // a warning is logged.
            if (static_cast<std::size_t>(index) < now.size() && now[static_cast<std::size_t>(index)] == row) {
                state.SetBankroll(garage::CreditedBankroll(state.GetBankroll(), price));
                state.AddTicks(kSpareSaleTicks);
                // Takes the index within the category, not the row number of the joined list.
                state.RemoveSpareAt(row.category, row.index);
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Sold spare '%s' for $%d, bankroll now $%d",
                            row.label.c_str(), price, state.GetBankroll());
            } else {
                SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                            "Garage::SellSparePart: spare '%s' is no longer in row %d, not sold", row.label.c_str(),
                            index);
            }
        }
        // Runs for both answers. The spare list is not shown again directly but asked for by the
        // flag, because its rows and their numbers are out of date after a sale.
        if (sellConfirmation_)
            sellConfirmation_->Hide();
        ShowDialog(nullptr);
        reopenSpareParts_ = true;
    };
    // Closing counts as \"No thanks\": nothing is sold and the spare list is asked for again.
    config.onClose = [this] {
        if (sellConfirmation_)
            sellConfirmation_->Hide();
        ShowDialog(nullptr);
        reopenSpareParts_ = true;
    };
    sellConfirmation_ = std::make_unique<Dialog>(std::move(config));
    ShowDialog(sellConfirmation_.get());
}

// Uses the narrow layout and sends the buttons to OnVl2SpareButton along with the bay slot, which
// is captured by value and so stays fixed for the life of the list.
std::unique_ptr<::ListDialog> Garage::MakeVl2SpareList(const char* title, std::vector<std::string> rows,
                                                       int slot) {
    SpareListSpec spec{title, "Change", "Forget it", "spares", false, 59, 160, true,
                       [this, slot](int id) { OnVl2SpareButton(slot, id); }, {}};
    // Same order as the zones in MakeSpareList: the two buttons, then top, down, up, bottom.
    spec.zoneIds = {"spares_change", "spares_forget", "spares_top",
                    "spares_down",   "spares_up",     "spares_bottom"};
    // The rows end at y 111 (31 + 80), so a line at 116 lies below them; the narrow layout's own
    // line is at y 30, above them.
    spec.titleLine = {24, 116, 239, 1};
    return MakeSpareList(spec, std::move(rows));
}
