/*
 * Runs a price negotiation as a small state machine. Begin fixes what the buyer will pay, Ask
 * takes each price the player names, and ReplyToCounter takes the answer to a counter offer. The
 * state decides which of the two calls may come next, and a call that does not fit it ends the
 * sale without a deal.
 */
#include "garage/SaleHaggle.h"

namespace {

// The share `percent` of `amount`, truncated; in 64 bits so no list price can overflow it.
std::int32_t Percent(std::int32_t amount, int percent) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(amount) * percent / 100);
}

} // namespace

// 87 becomes 85 and 3 becomes 5, while 0 stays 0 because it already divides by 5.
int RoundPriceToFive(int amount) {
    if (amount % 5 == 0)
        return amount;
    if (amount >= 1 && amount <= 4)
        return 5;
    return amount - amount % 5;
}

SaleHaggle SaleHaggle::Begin(std::int32_t listPrice, int r) {
    SaleHaggle haggle;
    haggle.listPrice = listPrice;
    haggle.buyerLimit = Percent(listPrice, r + 75);
    // The offer starts at the full limit, so an ask at or below it settles without a counter
    // offer.
    haggle.offer = haggle.buyerLimit;
    return haggle;
}

HaggleReply SaleHaggle::Ask(std::int32_t amount, int r) {
    // The sale dialog never asks for nothing; a deal must never take money from the player.
    if (amount < 1)
        return Finish(HaggleReply::kNoDeal, 0, 0);
    asked = amount;
    switch (state) {
    case kFirstAsk:
        // With a list price of 1000, 1150 still earns a second ask, but 1151 ends the sale.
        if (asked > static_cast<std::int64_t>(listPrice) * 115 / 100)
            return Finish(HaggleReply::kNoDeal, 1, 0);
        if (asked > listPrice) {
            state = kAskAgain;
            return {HaggleReply::kAskAgain, 2, 0};
        }
        return OfferFirst(r);
    case kAskAgain:
        if (asked > listPrice)
            return Finish(HaggleReply::kNoDeal, 3, 0);
        return OfferFirst(r);
    case kAfterFirstCounter:
        return OfferSecond(r);
    case kLastAsk:
        return Settle();
    default:
        return Finish(HaggleReply::kNoDeal, 0, 0);
    }
}

HaggleReply SaleHaggle::ReplyToCounter(bool accepted) {
    if (state != kFirstCounter && state != kSecondCounter)
        return Finish(HaggleReply::kNoDeal, 0, 0);
    // Taking the offer makes both sides equal, so the next step goes straight to Settle.
    if (accepted)
        asked = offer;
    return state == kFirstCounter ? AfterFirst() : AfterSecond();
}

HaggleReply SaleHaggle::OfferFirst(int r) {
    if (offer < asked) {
        // The counter starts below the limit: with a limit of 850 and r 2, 87 % is 739, named as
        // 735.
        offer = Percent(buyerLimit, r + 85);
        if (offer < asked) {
            offer = RoundPriceToFive(offer);
            state = kFirstCounter;
            return {HaggleReply::kCounterOffer, 0, offer};
        }
    }
    return AfterFirst();
}

HaggleReply SaleHaggle::AfterFirst() {
    if (offer < asked) {
        state = kAfterFirstCounter;
        return {HaggleReply::kAskAgain, 0, 0};
    }
    return Settle();
}

HaggleReply SaleHaggle::OfferSecond(int r) {
    // From the buyer's limit again, not from the first counter offer.
    if (offer < asked) {
        // The same limit and r now give 93 %, which is 790, so the buyer moves up.
        offer = Percent(buyerLimit, r + 91);
        if (offer < asked) {
            offer = RoundPriceToFive(offer);
            state = kSecondCounter;
            return {HaggleReply::kCounterOffer, 0, offer};
        }
    }
    return AfterSecond();
}

HaggleReply SaleHaggle::AfterSecond() {
    if (offer < asked) {
        state = kLastAsk;
        return {HaggleReply::kAskAgain, 0, 0};
    }
    return Settle();
}

HaggleReply SaleHaggle::Settle() {
    // The buyer stretches a little past the offer: at 790 an ask of 878 passes and 879 fails.
    const std::int64_t threshold = static_cast<std::int64_t>(asked) * 9 / 10;
    if (offer < threshold)
        return Finish(HaggleReply::kNoDeal, 4, 0);
    const int message = listPrice > static_cast<std::int64_t>(asked) * 2 ? 6 : 5;
    return Finish(HaggleReply::kDeal, message, asked);
}

HaggleReply SaleHaggle::Finish(int kind, int message, int amount) {
    // No call has a case for this state, so anything after the end answers with no deal.
    state = kFinished;
    return {kind, message, amount};
}
