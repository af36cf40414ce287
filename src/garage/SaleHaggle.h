#pragma once
// The buyer of a car: a hidden limit drawn when the sale starts, up to two counter offers and
// a last ask. Random draws are made by the caller and passed in, so every path can be tested.
#include <cstdint>

// What the garage shows next.
struct HaggleReply {
    enum Kind : std::int32_t { kAskAgain = 0, kCounterOffer = 1, kDeal = 2, kNoDeal = 3 };
    std::int32_t kind = kNoDeal;
    // The buyer's message, 0 for none: 1 far too high, 2 too high (ask again), 3 still too
    // high, 4 too high for the last offer, 5 deal, 6 deal at under half the list price.
    std::int32_t message = 0;
    // The counter offer or the agreed price.
    std::int32_t amount = 0;

    friend bool operator==(const HaggleReply&, const HaggleReply&) = default;
};

struct SaleHaggle {
    enum Step : std::int32_t {
        kFirstAsk = 0,
        kAskAgain = 1,
        kFirstCounter = 2,
        kAfterFirstCounter = 3,
        kSecondCounter = 4,
        kLastAsk = 5,
        kFinished = 6,
    };
    // The highest ask the sale dialog takes (five digits).
    static constexpr std::int32_t kMaxAsk = 99999;

    std::int32_t listPrice = 0;
    std::int32_t buyerLimit = 0;
    std::int32_t offer = 0;
    // Kept whole, never reduced: a deal pays exactly what was asked.
    std::int32_t asked = 0;
    std::int32_t state = kFirstAsk;

    // r: 0-19, the buyer's limit from 75 % to 94 % of the list price.
    static SaleHaggle Begin(std::int32_t listPrice, int r);
    // r: 0-4, how far a counter offer goes.
    HaggleReply Ask(std::int32_t amount, int r);
    HaggleReply ReplyToCounter(bool accepted);

    HaggleReply OfferFirst(int r);
    HaggleReply AfterFirst();
    HaggleReply OfferSecond(int r);
    HaggleReply AfterSecond();
    HaggleReply Settle();
    HaggleReply Finish(int kind, int message, int amount);
};

// A price as the buyer names it: down to a multiple of 5, but never below 5 for 1-4.
int RoundPriceToFive(int amount);
