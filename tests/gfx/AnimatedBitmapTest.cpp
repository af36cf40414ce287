/*
 * Checks how AnimatedBitmap picks the part of its picture to show, reading back frame numbers and
 * rectangles without drawing. Frames come from a list or a definition found by id, and Update
 * moves through them only after Play. A cell grid instead cuts the surface into equal cells chosen
 * by row and column, which time leaves alone.
 */
#include "gfx/AnimatedBitmap.h"

#include <gtest/gtest.h>

namespace {

AnimatedBitmap Sheet(int w, int h) {
    AnimatedBitmap sheet;
    sheet.SetSurface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    return sheet;
}

TEST(AnimatedBitmap, UpdateStepsAtMostOneFramePerCall) {
    AnimatedBitmap anim;
    anim.SetFrames({{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}});
    anim.SetFrameDuration(0.1f);
    anim.Update(0.25);
    EXPECT_EQ(anim.GetFrame(), 0) << "not playing";
    anim.Play();
    anim.Update(0.25);
    EXPECT_EQ(anim.GetFrame(), 1);
    // Had the 0.15 s left from the last call been kept, this 0.05 s would complete another 0.1 s
    // frame.
    anim.Update(0.05);
    EXPECT_EQ(anim.GetFrame(), 1) << "the remainder was dropped";
    anim.Update(0.25);
    anim.Update(0.25);
    EXPECT_EQ(anim.GetFrame(), 0) << "looped";

    // From frame 0 the three updates give 1, 2 and 2: the last one stops playback on the final
    // frame.
    anim.SetLooping(false);
    anim.Update(0.2);
    anim.Update(0.2);
    anim.Update(0.2);
    EXPECT_EQ(anim.GetFrame(), 2);
    EXPECT_FALSE(anim.IsPlaying());

    // With three frames, 3 and -1 are out of range and leave the current frame alone.
    anim.SetFrame(3);
    EXPECT_EQ(anim.GetFrame(), 2);
    anim.SetFrame(-1);
    EXPECT_EQ(anim.GetFrame(), 2);
}

TEST(AnimatedBitmap, DefinitionsTable) {
    const AnimationDef* def = FindAnimationDef(14);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->frameCount, 11);
    EXPECT_EQ(def->msPerFrame, 150);
    EXPECT_EQ(FindAnimationDef(13), nullptr);
    for (std::uint16_t id : {15, 16, 17, 21, 24, 39, 40, 97, 273, 274, 278, 366}) {
        SCOPED_TRACE(id);
        const AnimationDef* d = FindAnimationDef(id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->frames.size(), d->frameCount);
    }
    const AnimationDef* grid = FindAnimationDef(274);
    EXPECT_EQ(grid->frames[5].x, 42);
    EXPECT_EQ(grid->frames[5].y, 55);

    AnimatedBitmap anim;
    anim.SetAnimation(FindAnimationDef(97));
    EXPECT_EQ(anim.GetFrameCount(), 2);
    EXPECT_EQ(anim.GetPictureRect().x, 24);
    anim.Play();
    // Time short of a frame adds up: 7.9 s stays on frame 0, and 0.2 s more passes its end.
    anim.Update(7.9);
    EXPECT_EQ(anim.GetFrame(), 0);
    anim.Update(0.2);
    EXPECT_EQ(anim.GetFrame(), 1);
    anim.Update(9.0);
    EXPECT_FALSE(anim.IsPlaying()) << "97 does not loop";
    EXPECT_DOUBLE_EQ(SampleDuration(7827, 11025), 7827.0 / 11025.0);
}

TEST(AnimatedBitmap, CellGridSelectsAndWraps) {
    AnimatedBitmap sheet = Sheet(100, 50);
    sheet.SetCellGrid(2, 3);
    sheet.SelectCell(0, 2);
    // Cell sizes round down: 100 / 3 gives 33, so column 2 starts at 66 and the last pixel column
    // is unused.
    EXPECT_EQ(sheet.GetRect().w, 33);
    EXPECT_EQ(sheet.GetRect().h, 25);
    EXPECT_EQ(sheet.GetCurrentFrameRect().x, 66);

    struct Step {
        bool next;
        int row, column;
    } steps[] = {{true, 1, 0}, {true, 1, 1}, {true, 1, 2}, {true, 0, 0}, {false, 1, 2}, {false, 1, 1}};
    for (const Step& s : steps) {
        s.next ? sheet.NextCell() : sheet.PrevCell();
        EXPECT_EQ(sheet.GetSelectedRow(), s.row);
        EXPECT_EQ(sheet.GetSelectedColumn(), s.column);
    }
    // Indexes run row by row from 0: with three columns, 4 is row 1, column 1.
    sheet.SelectCellIndex(4);
    EXPECT_EQ(sheet.GetCurrentFrameRect().x, 33);
    EXPECT_EQ(sheet.GetCurrentFrameRect().y, 25);
    EXPECT_EQ(sheet.GetFrameCount(), 1);
    sheet.Play();
    sheet.Update(10.0);
    EXPECT_EQ(sheet.GetFrame(), 0);

    // Without a surface or grid, selecting must do nothing and leave an empty rectangle.
    AnimatedBitmap empty;
    empty.NextCell();
    empty.SelectCell(0, 0);
    EXPECT_EQ(empty.GetCurrentFrameRect().w, 0);
}

} // namespace
