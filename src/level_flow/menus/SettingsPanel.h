// The main menu's settings: the volume of all sound, the volume of the button clicks, and the
// picture's quality. Each is kept in the settings store the moment it changes and shown on the
// panel when it opens:
//   Volume   "Vol", 0 to 1 in tenths, applied through the sound manager's changeVolume; while
//            the menu's sound toggle is off the new volume is only kept, and comes with the
//            sound when the toggle turns it on again
//   Effects  "SFXVol", 0 to 1 in tenths, applied through the sound manager's sfxVolume
//   Quality  the rendering resolution: High draws at the display's own, Medium at 85 % and Low
//            at 70 % of it, kept under "ScreenResolutionWidth" and "ScreenResolutionHeight" (no
//            stored width means High, as after the quality reset)
// The stored volumes reach the sound when the game starts (the sound manager applies them);
// the stored quality when the menu starts.
//
// It sits on an object of the menu that is always active, so that the quality applies before
// the panel is first opened; its texts and bars are on the panel.
#pragma once

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/ui.h"

class SettingsPanel : public pt::Behaviour {
  public:
    // "80%" and a bar filled to 0.8; the quality's name.
    pt::Ref<pt::Text> volumeText;
    pt::Ref<pt::Image> volumeBar;
    pt::Ref<pt::Text> effectsText;
    pt::Ref<pt::Image> effectsBar;
    pt::Ref<pt::Text> qualityText;

    void start() override;

    // Shows the stored settings; the button that opens the panel calls it.
    void ShowSettings();
    void VolumeUp();
    void VolumeDown();
    void EffectsUp();
    void EffectsDown();
    void QualityUp();
    void QualityDown();

    // The quality stored now: 0 Low, 1 Medium, 2 High.
    static int StoredQuality();

    static void reflect(pt::TypeBuilder<SettingsPanel>& t);

  private:
    void ChangeVolume(float step);
    void ChangeEffects(float step);
    void ChangeQuality(int step);
};
