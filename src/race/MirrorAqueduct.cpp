// The aqueduct's mirror: the stars, the channel behind, the starter and the opponent.
#include "race/AqueductChannel.h"
#include "race/AqueductView.h"
#include "race/MirrorViewInternal.h"
#include "race/RaceFrame.h"
#include "race/RaceTables.h"

namespace mirrorview {

// Paints from back to front: black, stars, channel, starter, opponent. Each later step covers the
// earlier ones, so the order matters.
void DrawAqueductMirror(RaceFrame& f) {
    RaceDrawState& st = *f.state;
    for (int y = 8; y <= 29; ++y)
        for (int x = 242; x <= 317; ++x)
            PutRacePixel(f.target, x, y, kBlack);
    const AqueductSection* S = st.sections.mirror.data();
    const int angle = st.aqueductAngle;
    const AqueductPainter p = MakeAqueductPainter(f, S[kAqueductMirrorSections - 1], angle);

    AqueductStar stars[12];
    // The heading is doubled and wrapped at 320, so a heading of 200 gives an offset of 80.
    const int count = MirrorStars((2 * f.player.heading) % 320, p.transform, 0, stars, 12);
    for (int i = 0; i < count; ++i) {
        ScreenPoint q{stars[i].x, stars[i].y - 14};
        if (angle != 0)
            q = Rotate(p.transform, q.x, q.y);
        // Clipped after the rotation, since turning can carry a star across the mirror's edge.
        if (q.x < kMirrorRect.x || q.x >= kMirrorRect.x + kMirrorRect.w || q.y < kMirrorRect.y ||
            q.y >= kMirrorRect.y + kMirrorRect.h)
            continue;
        const RaceColor c = p.game2Dos ? DosTableColor(stars[i].kind == 10 ? 2 : 5)
                                       : Entry(f, stars[i].kind, PackRaceColor(170, 170, 170));
        PutRacePixel(f.target, q.x, q.y, c);
    }
    if (f.channel)
        DrawAqueductChannel(p, S, 8, *f.channel, kChannelSegments, st.sections.mirrorSegment + 1, kMirrorRect,
                            false);

    const int starter = st.starterSegment;
    // With the player at segment 105 and the starter at 100, d is 4. A starter level with the
    // player or ahead gives a negative d and is not drawn.
    const int d = f.simPlayerSegment - starter - 1;
    if (starter >= 0 && d >= 0 && d <= 7) {
        const int y = S[d].floorY;
        const AqueductSection& s8 = S[8];
        const AqueductSection& s0 = S[0];
        // Interpolates along the stripe between sections 8 and 0. With x 280 at floor 10 and x 248
        // at floor 26, floor 18 gives 280 + 8 * -32 / 16 = 264. Equal floors would divide by zero,
        // so they take section 0's x.
        int x = s0.floorY == s8.floorY
                    ? s0.stripeLeftX
                    : s8.stripeLeftX +
                          (y - s8.floorY) * (s0.stripeLeftX - s8.stripeLeftX) / (s0.floorY - s8.floorY);
        x += 1;
        ScreenPoint q{x, y};
        if (angle != 0)
            q = Rotate(p.transform, x, y);
        DrawStarter(f, d, q.x, q.y, true, kMirrorRect);
    }
    const int view = f.opponentView;
    // Only views above 8 are handed to the hook, which may be unset.
    if (f.opponentPresent && !f.opponentHidden && view > 8 && f.hooks && f.hooks->aqueductOpponent)
        f.hooks->aqueductOpponent(view);
}

} // namespace mirrorview
