// Selling a car: the sale dialog takes the player's price, the buyer haggles through counter
// offers and the buyer's bubble, and a deal books the money and lets the car go.
#include "garage/Garage.h"

#include "audio/AudioManager.h"
#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/GarageDialogRows.h"
#include "garage/GarageRules.h"
#include "garage/SaleHaggle.h"
#include "gfx/AssetLookups.h"
#include "ui/NumberEntryDialog.h"

#include <random>

namespace {

// Runs a sale as a chain of dialog callbacks around one SaleHaggle. StartSellCar stores the car
// and the haggle, the price the player types goes through OnOfferEntered into Ask, and
// OnHaggleReply turns the reply into the next step: ask again, show a counter offer, book the deal
// or stop. The answer to a counter offer comes back into the same OnHaggleReply. saleCar_ and
// haggle_ stay set until EndSale, which also takes the dialogs off the screen.
constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr int kCarSaleTicks = 1200;
constexpr SoundId kNoOfferSound = 22;
// The garage's message bubble, where the buyer speaks.
constexpr int kMessageBubble = 14;

// Both ends can come up, so Roll(0, 19) has 20 equally likely results.
int Roll(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(GetRandomEngine());
}

// The number of a game text and the bubble style it is shown in. A reply's message is the index
// into the table below: message 5 shows text 16 in style 1. Index 0 means no message.
struct HaggleMessage {
    int text;
    int style;
};
constexpr HaggleMessage kHaggleMessages[7] = {{0, 0}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {16, 1}, {15, 0}};

} // namespace

void Garage::StartSellCar(const std::shared_ptr<Car>& car) {
    // A null car counts as worth 0 and so leaves by the same way as a car without a list price,
    // before saleCar_ or haggle_ change.
    const int listPrice = car ? car->GetValue() : 0;
    if (listPrice < 1) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Garage::StartSellCar: no list price known for this car, not selling");
        ShowDialog(nullptr);
        return;
    }
    saleCar_ = car;
    haggle_ = std::make_unique<SaleHaggle>(SaleHaggle::Begin(listPrice, Roll(0, 19)));
    const std::string& name = car->GetModelRef().name;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Selling %s: worth $%d, buyer will go to $%d", name.c_str(),
                listPrice, haggle_->offer);

    DialogConfig config = garage::SaleDialogConfig(name, "Offer", "Never mind");
    config.onButtonPressed = [this](int id) { OnOfferEntered(id); };
    config.onClose = [this] { EndSale(); };
    // The dialog being replaced may still be the modal one: let go of it first.
    if (dialog_ && dialog_ == saleDialog_.get())
        ShowDialog(nullptr);
    saleDialog_ = std::make_unique<NumberEntryDialog>(std::move(config), "I'll take $", SDL_Rect{38, 111, 248, 10},
                                                      5, SDL_Color{0, 0, 0, 255});
    saleDialog_->Show();
    ShowDialog(saleDialog_.get());
}

void Garage::OnOfferEntered(int buttonId) {
    if (buttonId != 0) {
        EndSale();
        return;
    }
    if (!saleDialog_ || !haggle_)
        return;
    const int value = saleDialog_->GetValue();
    if (value == 0) {
        // A price of 0 does not reach Ask, so the haggle stays where it was and the dialog remains
        // up for another try.
        if (audio_)
            audio_->PlaySound(kNoOfferSound, 1.0f, 0);
        return;
    }
    OnHaggleReply(haggle_->Ask(value, Roll(0, 4)));
}

void Garage::OnHaggleReply(const HaggleReply& reply) {
    switch (reply.kind) {
    case HaggleReply::kAskAgain:
        if (saleDialog_) {
            saleDialog_->ClearText();
            saleDialog_->Show();
            ShowDialog(saleDialog_.get());
        }
        break;
    case HaggleReply::kCounterOffer:
        ShowCounterOfferDialog(reply.amount);
        break;
    case HaggleReply::kDeal:
        // Booking comes before EndSale, which lets go of saleCar_; without that car
        // CompleteCarSale returns before paying.
        CompleteCarSale(reply.amount);
        EndSale();
        break;
    default:
        EndSale();
        break;
    }
    // After the dialog change, which hides the scene's bubbles.
    ShowHaggleMessage(reply.message);
}

void Garage::ShowCounterOfferDialog(int amount) {
    if (saleDialog_)
        saleDialog_->Hide();
    DialogConfig config =
        garage::SaleDialogConfig(saleCar_ ? saleCar_->GetModelRef().name : std::string(), "Yeah", "No thanks");
    config.texts.push_back({{38, 111, 248, 10}, GetGameTextWithNumber(14, amount), kWhite, true});
    config.onButtonPressed = [this](int id) {
        if (counterOfferDialog_)
            counterOfferDialog_->Hide();
        if (!haggle_) {
            EndSale();
            return;
        }
        // Button 0 is "Yeah" and accepts; the other button hands a refusal to the haggle, whose
        // reply decides what follows.
        OnHaggleReply(haggle_->ReplyToCounter(id == 0));
    };
    config.onClose = [this] { EndSale(); };
    if (dialog_ && dialog_ == counterOfferDialog_.get())
        ShowDialog(nullptr);
    counterOfferDialog_ = std::make_unique<Dialog>(std::move(config));
    counterOfferDialog_->Show();
    ShowDialog(counterOfferDialog_.get());
}

void Garage::ShowHaggleMessage(int message) {
    if (message <= 0 || message >= static_cast<int>(std::size(kHaggleMessages)) ||
        bubbles_.size() <= kMessageBubble)
        return;
    const HaggleMessage& m = kHaggleMessages[message];
    Bubble& bubble = *bubbles_[kMessageBubble];
    bubble.SetTextAndStyle(GetGameText(m.text), m.style);
    // Every message is up for its own five seconds: a bubble shown while visible keeps its old
    // time, so the buyer's last word could vanish a moment after it came.
    bubble.SetVisible(false);
    bubble.SetVisible(true);
}

void Garage::CompleteCarSale(int amount) {
    if (!saleCar_)
        return;
    State& state = GetState();
    // Compared while the car is still owned, so the answer cannot depend on what the removal does
    // to the current car.
    const bool wasCurrent = saleCar_ == state.GetCurrentCarShared();
    state.SetBankroll(garage::CreditedBankroll(state.GetBankroll(), amount));
    state.AddTicks(kCarSaleTicks);
    state.RemoveOwnedCar(saleCar_);
    if (wasCurrent)
        state.SetCurrentCar(nullptr);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Sold %s for $%d, bankroll now $%d, %zu cars left",
                saleCar_->GetModelRef().name.c_str(), amount, state.GetBankroll(), state.GetOwnedCars().size());
    // Released after the log line, which still reads the car's name.
    saleCar_.reset();
    PruneCarPictures();
    UpdateSign();
}

void Garage::EndSale() {
    // The dialogs are hidden but not destroyed, because EndSale also runs inside their own button
    // and close callbacks.
    if (saleDialog_)
        saleDialog_->Hide();
    if (counterOfferDialog_)
        counterOfferDialog_->Hide();
    ShowDialog(nullptr);
    haggle_.reset();
    saleCar_.reset();
}
