// Bodywork on a shown car: the roof and bumper changes and a new paint show at once, by
// patching the body picture instead of reloading the whole car.
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/CarSprites.h"
#include "game/PaintRamps.h"
#include "game/PartTables.h"

// Assigning the loaded sprite replaces the whole Bitmap, its position included, so the old place
// is read first and put back afterwards. If the sprite does not load, the target keeps its old
// picture. With keepVisibility false, the target shows or hides as the assignment leaves it.
void CarBitmap::ReloadPicture(Bitmap& target, int sprite, bool keepVisibility) {
    if (!car_)
        return;
    Bitmap* found = LoadCarSprite(car_->GetModelRef(), sprite, GetPaintRamp(paint_));
    if (!found)
        return;
    const SDL_Rect place = target.GetRect();
    const bool visible = target.IsVisible();
    target = *found;
    target.SetPosition(place.x, place.y);
    if (keepVisibility)
        target.SetVisible(visible);
}

// The first load only tests that the picture exists, since ReloadPicture reports nothing back. The
// fresh picture carries none of the roof or bumper overlays drawn into body_ before, so the caller
// has to apply those again.
bool CarBitmap::ReloadBodyPicture() {
    if (!car_)
        return false;
    if (!LoadCarSprite(car_->GetModelRef(), car_->GetModelRef().body_sprite, GetPaintRamp(paint_)))
        return false;
    ReloadPicture(body_, car_->GetModelRef().body_sprite, true);
    return true;
}

// A second call returns early, so the overlay is applied once per chop. A model with no chopped
// picture is refused before either flag changes, which keeps roofChopped_ and the car's own flag
// in step.
void CarBitmap::ChopRoof() {
    if (!car_ || roofChopped_)
        return;
    if (!HasChoppedBodyPicture(car_->GetModelRef().model_index)) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "This car cannot have its roof chopped");
        return;
    }
    roofChopped_ = true;
    car_->SetRoofChopped(true);
    // This changes the body picture itself, at coordinates counted from the body's top-left
    // corner, so undoing it takes a reload and not just hiding choppedBody_.
    if (choppedBody_.HasSurface())
        body_.ApplyBumperOverlay(&choppedBody_, Off(kChoppedRoofX), 0);
    choppedBody_.SetVisible(true);
    Relayout();
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Roof chopped - masked original roof and showing chopped overlay");
}

void CarBitmap::RestoreRoof() {
    if (!car_ || !roofChopped_)
        return;
    roofChopped_ = false;
    car_->SetRoofChopped(false);
    ReloadBodyPicture();
    // The reload also wiped any bumper patches, while the stripped flags still stand, so the
    // patches go back on here.
    if (frontStripped_ && frontBumperPatch_.HasSurface())
        body_.ApplyBumperOverlay(&frontBumperPatch_, Off(kFrontBumperX), Off(kFrontBumperY));
    if (rearStripped_ && rearBumperPatch_.HasSurface())
        body_.ApplyBumperOverlay(&rearBumperPatch_, 0, Off(kRearBumperY));
    choppedBody_.SetVisible(false);
    Relayout();
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Roof restored - reloaded original body and reapplied bumpers");
}

// The flag is set even when no patch is loaded; a later Repaint that does load one will then apply
// it. The car itself is told only once a patch has really been drawn.
void CarBitmap::StripFrontBumper() {
    frontStripped_ = true;
    if (car_ && frontBumperPatch_.HasSurface()) {
        body_.ApplyBumperOverlay(&frontBumperPatch_, Off(kFrontBumperX), Off(kFrontBumperY));
        car_->SetBumpersStripped(true);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Front bumper stripped");
    }
}

void CarBitmap::StripRearBumper() {
    rearStripped_ = true;
    if (car_ && rearBumperPatch_.HasSurface()) {
        body_.ApplyBumperOverlay(&rearBumperPatch_, 0, Off(kRearBumperY));
        car_->SetBumpersStripped(true);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Rear bumper stripped");
    } else if (!rearBumperPatch_.HasSurface()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Cannot strip rear bumper: No rear bumper overlay loaded (car may not have one)");
    }
}

// The car holds one flag for both bumpers, so it is cleared only when neither is stripped. With
// both stripped, restoring the front leaves the car's flag set; restoring the rear afterwards
// clears it.
void CarBitmap::RestoreFrontBumper() {
    frontStripped_ = false;
    if (!car_)
        return;
    ReloadBody();
    if (!rearStripped_)
        car_->SetBumpersStripped(false);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Front bumper restored");
    // ReloadBody puts back the roof overlay but no bumper patches, so the one still stripped is
    // drawn again.
    if (rearStripped_ && rearBumperPatch_.HasSurface())
        body_.ApplyBumperOverlay(&rearBumperPatch_, 0, Off(kRearBumperY));
    UpdateLayout();
}

void CarBitmap::RestoreRearBumper() {
    rearStripped_ = false;
    if (!car_)
        return;
    ReloadBody();
    if (!frontStripped_)
        car_->SetBumpersStripped(false);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Rear bumper restored");
    if (frontStripped_ && frontBumperPatch_.HasSurface())
        body_.ApplyBumperOverlay(&frontBumperPatch_, Off(kFrontBumperX), Off(kFrontBumperY));
    UpdateLayout();
}

void CarBitmap::ReloadBody() {
    ReloadBodyPicture();
    if (roofChopped_ && choppedBody_.HasSurface())
        body_.ApplyBumperOverlay(&choppedBody_, Off(kChoppedRoofX), 0);
    shownBody_ = roofChopped_ ? &choppedBody_ : &body_;
}

// The paint is stored before anything loads because ReloadBodyPicture takes its colours from
// paint_. Without a car the new paint is still remembered. Patches are reloaded before they are
// applied, or the old colour would end up on the new body.
void CarBitmap::Repaint(int paint) {
    paint_ = paint;
    if (!car_)
        return;
    const CarModel& model = car_->GetModelRef();
    const Palette12 ramp = GetPaintRamp(paint_);
    ReloadBodyPicture();
    const SDL_Rect b = body_.GetRect();
    // Models without this picture have a negative sprite number. With the body at x 40 and a roof
    // offset of 30, the chopped picture lands at x 70.
    if (model.chopped_body_sprite >= 0) {
        if (Bitmap* found = LoadCarSprite(model, model.chopped_body_sprite, ramp)) {
            choppedBody_ = *found;
            choppedBody_.SetPosition(b.x + Off(kChoppedRoofX), b.y);
            choppedBody_.SetVisible(roofChopped_);
            if (roofChopped_)
                body_.ApplyBumperOverlay(&choppedBody_, Off(kChoppedRoofX), 0);
        }
    }
    // Both patches are reloaded even while the bumpers are on, so that stripping one later matches
    // the current paint.
    if (model.rear_bumper_sprite >= 0)
        if (Bitmap* found = LoadCarSprite(model, model.rear_bumper_sprite, ramp))
            rearBumperPatch_ = *found;
    if (model.front_bumper_sprite >= 0)
        if (Bitmap* found = LoadCarSprite(model, model.front_bumper_sprite, ramp))
            frontBumperPatch_ = *found;
    if (frontStripped_ && frontBumperPatch_.HasSurface()) {
        body_.ApplyBumperOverlay(&frontBumperPatch_, Off(kFrontBumperX), Off(kFrontBumperY));
        if (roofChopped_)
            choppedBody_.ApplyBumperOverlay(&frontBumperPatch_, Off(kFrontBumperX), Off(kFrontBumperY));
    }
    if (rearStripped_ && rearBumperPatch_.HasSurface()) {
        body_.ApplyBumperOverlay(&rearBumperPatch_, 0, Off(kRearBumperY));
        if (roofChopped_)
            choppedBody_.ApplyBumperOverlay(&rearBumperPatch_, 0, Off(kRearBumperY));
    }
    if (Bitmap* found = LoadCarSprite(model, model.air_scoop_sprite, ramp)) {
        const SDL_Rect place = airScoop_.GetRect();
        airScoop_ = *found;
        airScoop_.SetPosition(place.x, place.y);
        airScoop_.SetVisible(true);
    }
    // One picture serves both wheel wells, but each keeps its own place and visibility.
    if (Bitmap* well = LoadWheelWellPicture(model, ramp)) {
        for (Bitmap* target : {&rearWheelWell_, &frontWheelWell_}) {
            const SDL_Rect place = target->GetRect();
            const bool visible = target->IsVisible();
            *target = *well;
            target->SetPosition(place.x, place.y);
            target->SetVisible(visible);
        }
    }
    shownBody_ = roofChopped_ ? &choppedBody_ : &body_;
    UpdateLayout();
    Relayout();
}

// Flips only what this view shows: unlike ChopRoof, it neither tells the car nor draws into body_,
// so a second call flips it back.
void CarBitmap::ToggleRoofView() {
    roofChopped_ = !roofChopped_;
    shownBody_ = roofChopped_ ? &choppedBody_ : &body_;
    const SDL_Rect b = body_.GetRect();
    shownBody_->SetPosition(b.x, b.y);
    shownBody_->SetVisible(true);
}
