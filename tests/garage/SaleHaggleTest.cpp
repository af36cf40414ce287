// The car buyer's haggling and the buyer's rounding, with the random draws given by the test.
#include "garage/SaleHaggle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using R = HaggleReply;

// One step of a sale: an ask with its draw, or an answer to a counter offer.
struct Step {
    // The amount and the draw matter only for kAsk; the two answers leave them at 0.
    enum Kind { kAsk, kYeah, kNoThanks } kind;
    int amount = 0;
    int r = 0;
};
// The draw defaults to 0, so a case names one only where it changes the outcome.
Step Ask(int amount, int r = 0) {
    return {Step::kAsk, amount, r};
}
// These share their names with the enumerators, which are scoped inside Step, so the tables can
// write a bare kYeah for a whole step.
const Step kYeah{Step::kYeah};
const Step kNoThanks{Step::kNoThanks};

// Each case plays its steps on a fresh sale and compares the full list of replies, so a wrong
// reply in the middle fails even when the ending is right.
TEST(SaleHaggle, BuyerLimitAndEveryPathOfASale) {
    struct Case {
        const char* name;
        int listPrice;
        int r;
        std::vector<Step> steps;
        std::vector<HaggleReply> replies;
    };
    // A reply is kind, message, amount. With list price 1000 and draw 0 the buyer's limit is 750,
    // and an ask of 750 or less is a deal at once. On the last ask, 90 % of it must not exceed the
    // buyer's offer of 710: 780 gives 702 and sells, 790 gives 711 and fails. In the 94 % case the
    // ask of 941 gets the silent refusal because the deal at 940 had already ended the sale.
    const Case cases[] = {
        {"115 % asks again", 1000, 0, {Ask(1150)}, {{R::kAskAgain, 2, 0}}},
        {"above 115 % ends it", 1000, 0, {Ask(1151)}, {{R::kNoDeal, 1, 0}}},
        {"again above the list price", 1000, 0, {Ask(1001), Ask(1001)}, {{R::kAskAgain, 2, 0}, {R::kNoDeal, 3, 0}}},
        {"again at the limit", 1000, 0, {Ask(1001), Ask(750)}, {{R::kAskAgain, 2, 0}, {R::kDeal, 5, 750}}},
        {"at the limit", 1000, 0, {Ask(700)}, {{R::kDeal, 5, 700}}},
        {"under half the list price", 1000, 0, {Ask(400)}, {{R::kDeal, 6, 400}}},
        {"exactly half", 1000, 0, {Ask(500)}, {{R::kDeal, 5, 500}}},
        {"first counter taken", 1000, 0, {Ask(800), kYeah}, {{R::kCounterOffer, 0, 635}, {R::kDeal, 5, 635}}},
        {"second counter, last ask within 90 %",
         1000,
         0,
         {Ask(800), kNoThanks, Ask(740, 4), kNoThanks, Ask(780)},
         {{R::kCounterOffer, 0, 635},
          {R::kAskAgain, 0, 0},
          {R::kCounterOffer, 0, 710},
          {R::kAskAgain, 0, 0},
          {R::kDeal, 5, 780}}},
        {"last ask too high",
         1000,
         0,
         {Ask(800), kNoThanks, Ask(740, 4), kNoThanks, Ask(790)},
         {{R::kCounterOffer, 0, 635},
          {R::kAskAgain, 0, 0},
          {R::kCounterOffer, 0, 710},
          {R::kAskAgain, 0, 0},
          {R::kNoDeal, 4, 0}}},
        {"second counter taken",
         1000,
         0,
         {Ask(800), kNoThanks, Ask(740, 4), kYeah},
         {{R::kCounterOffer, 0, 635}, {R::kAskAgain, 0, 0}, {R::kCounterOffer, 0, 710}, {R::kDeal, 5, 710}}},
        {"second ask under the buyer's second figure",
         1000,
         0,
         {Ask(800), kNoThanks, Ask(640)},
         {{R::kCounterOffer, 0, 635}, {R::kAskAgain, 0, 0}, {R::kDeal, 5, 640}}},
        {"limit at 94 %", 1000, 19, {Ask(940), Ask(941)}, {{R::kDeal, 5, 940}, {R::kNoDeal, 0, 0}}},
        // Asks past 16 bits are asked whole: no $0 sale, no threshold that wraps.
        {"65536", 1000, 0, {Ask(65536)}, {{R::kNoDeal, 1, 0}}},
        {"70000 on a dear car", 80000, 0, {Ask(70000)}, {{R::kCounterOffer, 0, 51000}}},
        {"2000000000 list price", 2000000000, 19, {Ask(99999)}, {{R::kDeal, 6, 99999}}},
        {"an ask of nothing", 1000, 0, {Ask(0)}, {{R::kNoDeal, 0, 0}}},
        {"a negative ask", 1000, 0, {Ask(-5)}, {{R::kNoDeal, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaleHaggle haggle = SaleHaggle::Begin(c.listPrice, c.r);
        ASSERT_EQ(haggle.listPrice, c.listPrice);
        // The product needs 64 bits: 2000000000 * 94 overflows an int, while the quotient
        // 1880000000 fits again.
        ASSERT_EQ(haggle.buyerLimit, static_cast<int>(std::int64_t{c.listPrice} * (c.r + 75) / 100));
        ASSERT_EQ(haggle.offer, haggle.buyerLimit);
        ASSERT_EQ(haggle.state, SaleHaggle::kFirstAsk);
        std::vector<HaggleReply> replies;
        for (const Step& step : c.steps) {
            if (step.kind == Step::kAsk)
                replies.push_back(haggle.Ask(step.amount, step.r));
            else
                replies.push_back(haggle.ReplyToCounter(step.kind == Step::kYeah));
        }
        EXPECT_EQ(replies, c.replies);
        const int last = replies.back().kind;
        // Comparing the two conditions checks both directions: a deal or refusal must finish the
        // sale, and any other reply must leave it open.
        EXPECT_EQ(haggle.state == SaleHaggle::kFinished, last == R::kDeal || last == R::kNoDeal);
    }
}

// The 90 % is cut to whole dollars before it is compared: 99999 gives 89999.1, so an offer of
// 89999 is enough and 89998 is not. Asks above the list price of 10000 still sell here, so the 115
// % rule doesn't apply to the last ask.
TEST(SaleHaggle, LastAskIsWeighedWhole) {
    struct Case {
        const char* name;
        int offer;
        int ask;
        HaggleReply reply;
    };
    const Case cases[] = {
        {"8000 needs 7200", 7200, 8000, {R::kDeal, 5, 8000}},
        {"one short", 7199, 8000, {R::kNoDeal, 4, 0}},
        {"36409 pays what was asked", 32769, 36409, {R::kDeal, 5, 36409}},
        {"99999", 89999, 99999, {R::kDeal, 5, 99999}},
        {"99999 one short", 89998, 99999, {R::kNoDeal, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaleHaggle haggle = SaleHaggle::Begin(10000, 0);
        // Offer and state are set by hand to reach the last ask without playing the counter
        // offers. This has to follow Begin, which sets both itself.
        haggle.offer = c.offer;
        haggle.state = SaleHaggle::kLastAsk;
        EXPECT_EQ(haggle.Ask(c.ask, 0), c.reply);
        EXPECT_EQ(haggle.state, SaleHaggle::kFinished);
    }
}

// Message 0 with no amount is the silent refusal. The loop walks the states as integers, so it
// relies on them being consecutive from kFirstAsk to kFinished.
TEST(SaleHaggle, RepliesOutOfTurnEndTheSaleQuietly) {
    const HaggleReply quiet{R::kNoDeal, 0, 0};
    for (int state = SaleHaggle::kFirstAsk; state <= SaleHaggle::kFinished; ++state) {
        SCOPED_TRACE(state);
        const bool counterOnTable = state == SaleHaggle::kFirstCounter || state == SaleHaggle::kSecondCounter;
        // Answer and ask get separate sales, because the first call out of turn already finishes
        // the one it is made on.
        SaleHaggle answer = SaleHaggle::Begin(1000, 0);
        answer.state = state;
        // With a real offer and ask in place, a wrongly accepted "yes" would show up as a deal
        // with an amount.
        answer.offer = 500;
        answer.asked = 800;
        if (!counterOnTable) {
            EXPECT_EQ(answer.ReplyToCounter(true), quiet);
            EXPECT_EQ(answer.state, SaleHaggle::kFinished);
        }
        SaleHaggle ask = SaleHaggle::Begin(1000, 0);
        ask.state = state;
        // Asking is out of turn while a counter offer waits for its answer, and after the end. The
        // remaining states accept an ask and are skipped.
        if (counterOnTable || state == SaleHaggle::kFinished) {
            EXPECT_EQ(ask.Ask(100, 0), quiet);
            EXPECT_EQ(ask.state, SaleHaggle::kFinished);
        }
    }
}

// Any player, any buyer: a deal pays exactly the last ask, counter offers stay under it, and
// every sale ends within the steps the buyer allows.
TEST(SaleHaggle, SweepDealsPayTheLastAsk) {
    // The fixed seed repeats the same sales on each run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    const int listPrices[] = {1, 7, 999, 1000, 7282, 40000, 99999, 2000000000};
    for (int listPrice : listPrices)
        for (int limitDraw = 0; limitDraw < 20; ++limitDraw)
            for (int sale = 0; sale < 400; ++sale) {
                SaleHaggle haggle = SaleHaggle::Begin(listPrice, limitDraw);
                std::uniform_int_distribution<int> anyAsk(1, SaleHaggle::kMaxAsk);
                // Reaches just past 125 % of the list price, so these asks fall on both sides of
                // the 115 % cut: 1000 gives 1251. The sum is 64-bit because 2000000000 would give
                // 2500000001; the cap at kMaxAsk comes before the cast back to int. The + 1 leaves
                // at least 1 to 2 for a $1 car.
                const std::int64_t near = std::int64_t{listPrice} + listPrice / 4 + 1;
                std::uniform_int_distribution<int> nearAsk(
                    1, static_cast<int>(std::min<std::int64_t>(SaleHaggle::kMaxAsk, near)));
                std::uniform_int_distribution<int> draw(0, 4);
                int lastAsk = 0;
                bool counterTaken = false;
                // Starting as "ask again" makes the first pass of the loop the opening ask.
                HaggleReply reply{R::kAskAgain, 0, 0};
                int steps = 0;
                while (reply.kind == R::kAskAgain || reply.kind == R::kCounterOffer) {
                    // Allows seven moves at most, so a haggle that never ends fails here instead
                    // of hanging the test.
                    ASSERT_LT(++steps, 8) << "list " << listPrice;
                    if (reply.kind == R::kCounterOffer) {
                        ASSERT_LT(reply.amount, lastAsk);
                        ASSERT_GE(reply.amount, 0);
                        if (random() % 2) {
                            // A taken counter offer becomes the figure to be paid, so the one
                            // check after the loop covers both ways to a deal.
                            lastAsk = reply.amount;
                            counterTaken = true;
                            reply = haggle.ReplyToCounter(true);
                            continue;
                        }
                        reply = haggle.ReplyToCounter(false);
                        continue;
                    }
                    counterTaken = false;
                    // One ask in four comes from the whole range; the rest stay near the list
                    // price, where the haggling happens.
                    lastAsk = random() % 4 == 0 ? anyAsk(random) : nearAsk(random);
                    reply = haggle.Ask(lastAsk, draw(random));
                }
                ASSERT_EQ(haggle.state, SaleHaggle::kFinished);
                if (reply.kind == R::kDeal) {
                    ASSERT_EQ(reply.amount, lastAsk) << "list " << listPrice;
                    // Only a taken counter offer on a car worth a few dollars can be $0.
                    ASSERT_GE(reply.amount, counterTaken ? 0 : 1);
                    ASSERT_LE(reply.amount, SaleHaggle::kMaxAsk);
                    // Message 6 is for a sale under half the list price. Exactly half still gets
                    // 5: with 1000 and 500, 1000 > 1000 is false.
                    ASSERT_EQ(reply.message, std::int64_t{listPrice} > 2 * std::int64_t{lastAsk} ? 6 : 5);
                } else {
                    ASSERT_EQ(reply.amount, 0);
                }
            }
}

// Prices go down to a multiple of five, except that 1 to 4 become 5, so a small price never turns
// into nothing. Negative values move towards zero: -7 gives -5 and -3 gives 0. The largest int
// checks that the rounding doesn't overflow.
TEST(SaleHaggle, RoundPriceToFive) {
    const int cases[][2] = {{0, 0},   {1, 5},     {3, 5},     {4, 5},         {5, 5},
                            {7, 5},   {10, 10},   {667, 665}, {-3, 0},        {-7, -5},
                            {99999, 99995}, {2147483647, 2147483645}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundPriceToFive(c[0]), c[1]) << c[0];
}

} // namespace
