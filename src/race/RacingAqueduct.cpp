// The aqueduct race's view and the opponent car leaning on the channel's walls.
#include "race/Racing.h"

#include "race/AqueductGeometry.h"
#include "race/AqueductView.h"

#include <algorithm>
#include <cstdlib>

// Paints from frame_, so RefreshFrame must have run for this frame. The block hit goes to the
// simulation only after the painting, so it gets what the painter left in the draw state that
// frame_ points at.
void Racing::DrawAqueductView() {
    ::DrawAqueductView(frame_);
    sim.SetAqueductBlockHit(drawState_.blockHit);
}

void Racing::DrawAqueductOpponent(int v) {
    // After a flyby placement the view state may lie outside the pictures.
    if (v < 0 || v > 12)
        return;
    const vlrace::CarState& p = viewPlayer;
    const vlrace::CarState& o = viewOpponent;
    const int* offsets = drawState_.sections.previous;
    const bool behind = v > 8;
    const OpponentTiltResult tilt = OpponentTilt(o.lateral, offsets, drawState_.aqueductAngle);
    // In any tilt frame but 3, view 0 draws nothing and view 1 borrows view 2. The changed v then
    // also decides the picture, the distance and the placement below.
    if (tilt.frame != 3) {
        if (v == 0)
            return;
        if (v == 1)
            v = 2;
    }
    const bool cop = opponentCarType == 2;
    const auto vi = static_cast<std::size_t>(v);
    // A negative frame means no stored picture fits the tilt, so frame 3 is drawn and its anchor
    // is worked out from the angle further down. Car type 2 has one picture per view and takes the
    // same route.
    const int frameIndex = tilt.frame < 0 || cop ? 3 : tilt.frame;
    const auto fi = static_cast<std::size_t>(frameIndex);
    const Bitmap* picture = cop ? OpponentSprite(v) : opponentChannelSprites[vi][fi].get();
    if (!picture || !picture->GetSurface())
        return;
    const int W = picture->GetSurface()->w, H = picture->GetSurface()->h;
    if (W <= 0 || H <= 0)
        return;
    const int ax = cop ? (v < 2 ? 0 : W / 2) : opponentChannelDx[vi][3];
    int dx = cop ? ax : opponentChannelDx[vi][fi];
    int dy = cop ? 0 : opponentChannelDy[vi][fi];
    if (tilt.frame < 0 || (cop && tilt.frame != 3)) {
        const AnchorOffset a = TiltAnchor(W, H, tilt.angle, ax);
        dx = a.x;
        dy = a.y;
    }
    // Distance in eighths of a segment, negative when the opponent is behind. Opponent at segment
    // 12, eighth 1 and player at 10, eighth 6 give 16 - 5 = 11.
    int d = (o.segment - p.segment) * 8 + (o.eighth - p.eighth);
    if (v == 0)
        d += 16;
    if (d < -2 && v == 2)
        d += 8;
    const int hy = OpponentFloorHeight(o.lateral, offsets);
    const int lc = std::clamp<int>(p.lateral, 1380, 3420);
    int x = 0, y = 0;
    if (behind) {
        // The divisor is held at 1 or more, so a car level with the player cannot divide by zero.
        // With d = -5, heading 10, lc 2400 and the opponent at 2500, x is 280 + 100 / 5 = 300.
        const int z = std::max(1, -d);
        x = 280 - (lc - (o.lateral + (((-d) * (10 - p.heading)) >> 2))) / z;
        y = (hy - aqueductCamHeight) / z + 36;
    } else {
        const int z = std::abs(d) + 4;
        x = 160 - ((lc - (o.lateral + ((z * p.heading) >> 2))) * 4) / std::max(1, z);
        y = sim.TumbleBounce() + ((hy - aqueductCamHeight) * 4) / std::max(1, z) + 60;
        if (v == 2 || v == 3)
            y = std::min(y, 98);
    }
    y -= 14;
    Transform t = drawState_.mainTransform;
    if (behind) {
        const AqueductSection& farthest = drawState_.sections.mirror[kAqueductMirrorSections - 1];
        t = MakeTransform((farthest.leftFloorX + farthest.rightFloorX) >> 1, farthest.floorY,
                          drawState_.aqueductAngle);
    }
    const ScreenPoint q = Rotate(t, x, y);
    x = q.x - dx;
    y = q.y + dy;
    // The picture stands on y, so its top is H rows higher; views 0 and 1 have their own
    // placement, and views 2 and 3 may not reach below row 85.
    int left = x + 3, top = y - H;
    if (v == 0) {
        left = std::min(0, x - 64 - W);
        top = y;
    } else if (v == 1) {
        left = x - W;
        top = y - H + 17;
    } else if ((v == 2 || v == 3) && top + H > 85) {
        top = 85 - H;
    }
    const SDL_Rect clip = behind ? SDL_Rect{242, 8, 76, 22} : SDL_Rect{0, 4, 320, 82};
    int sx = 0, sy = 0, w = W, h = H;
    // Cutting the left or top edge moves the source start by the same amount, so the visible part
    // stays in place. In the mirror, left 236 becomes 242 with sx 6 and a width smaller by 6.
    if (left < clip.x) {
        sx = clip.x - left;
        w -= sx;
        left = clip.x;
    }
    if (top < clip.y) {
        sy = clip.y - top;
        h -= sy;
        top = clip.y;
    }
    w = std::min(w, clip.x + clip.w - left);
    h = std::min(h, clip.y + clip.h - top);
    if (w > 0 && h > 0)
        BlitSprite(picture, left, top, false, false, sx, sy, w, h);
}
