/*
 * Holds no setting of its own: the preferences are the single copy, so each press reads the stored
 * value, moves it one step, writes it back, applies it and redraws from the store. The public
 * button methods only choose a direction and pass it to one of three Change methods. Those must
 * write before they apply or redraw, because ShowSettings reads everything again from the
 * preferences.
 */
#include "level_flow/menus/SettingsPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/audio/SoundManager.h"
#include "game/state/PrefsKeys.h"
#include "level_flow/menus/MainMenu_Manager.h"
#include "platform/render.h"
#include "platform/store.h"

namespace {

constexpr float VolumeStep = 0.1f;

// Share of the display's resolution drawn at each quality, from Low to High.
constexpr float QualityFactors[] = {0.70f, 0.85f, 1.0f};
// Indexed by the same quality number as QualityFactors, so the two arrays and HighQuality must
// change together.
constexpr const char* QualityNames[] = {"Low", "Medium", "High"};
constexpr int HighQuality = 2;

// Volumes move in tenths between silence and full; a stored value off the tenths comes back
// onto them with its first step.
float Tenths(float volume) {
    // Rounding also stops float error from building up over repeated steps. A stored 0.84 stepped
    // up gives 0.94, which lands on 0.9.
    return std::clamp(std::round(volume * 10.0f) / 10.0f, 0.0f, 1.0f);
}

std::string Percent(float volume) {
    // Rounds rather than truncates, so a product just under a whole number does not show one
    // percent too little.
    return std::to_string(std::lround(volume * 100.0f)) + "%";
}

// Either widget may be unset; the other is still updated.
void Show(const pt::Ref<pt::Text>& text, const pt::Ref<pt::Image>& bar, float volume) {
    if (pt::Text* t = text.get()) t->text = Percent(volume);
    if (pt::Image* b = bar.get()) b->set_fill_amount(volume);
}

// Clamped on reading, so a stored 1.7 shows as 100% and one step down gives 0.9. The preference
// itself changes only on a step.
float StoredVolume() {
    return std::clamp(pt::prefs::get_float(Keys::Vol, Keys::VolDefault), 0.0f, 1.0f);
}

float StoredEffects() {
    return std::clamp(pt::prefs::get_float(Keys::SFXVol, Keys::SFXVolDefault), 0.0f, 1.0f);
}

// Rounds down to whole pixels, so a width of 1366 at Medium gives 1161; the floor of 1 keeps a
// tiny display from yielding a zero size.
int Scaled(int native, int quality) {
    return std::max(1, static_cast<int>(std::floor(native * QualityFactors[quality])));
}

}  // namespace

void SettingsPanel::reflect(pt::TypeBuilder<SettingsPanel>& t) {
    t.field("volumeText", &SettingsPanel::volumeText)
        .field("volumeBar", &SettingsPanel::volumeBar)
        .field("effectsText", &SettingsPanel::effectsText)
        .field("effectsBar", &SettingsPanel::effectsBar)
        .field("qualityText", &SettingsPanel::qualityText)
        .op("ShowSettings", &SettingsPanel::ShowSettings)
        .op("VolumeUp", &SettingsPanel::VolumeUp)
        .op("VolumeDown", &SettingsPanel::VolumeDown)
        .op("EffectsUp", &SettingsPanel::EffectsUp)
        .op("EffectsDown", &SettingsPanel::EffectsDown)
        .op("QualityUp", &SettingsPanel::QualityUp)
        .op("QualityDown", &SettingsPanel::QualityDown);
}

void SettingsPanel::start() {
    // The player's quality holds from the menu on, as the stored resolution is applied.
    if (pt::prefs::has_key(Keys::ScreenResolutionWidth)) {
        const int width = pt::prefs::get_int(Keys::ScreenResolutionWidth, Keys::DefaultInt);
        const int height = pt::prefs::get_int(Keys::ScreenResolutionHeight, Keys::DefaultInt);
        // A screen already at the stored size is left alone.
        if (width != pt::screen::width() || height != pt::screen::height())
            pt::screen::set_resolution(width, height, false);
    }
    ShowSettings();
}

int SettingsPanel::StoredQuality() {
    if (!pt::prefs::has_key(Keys::ScreenResolutionWidth)) return HighQuality;
    // The quality whose share of the display's width is nearest the stored width.
    const float share =
        static_cast<float>(pt::prefs::get_int(Keys::ScreenResolutionWidth, Keys::DefaultInt)) /
        static_cast<float>(std::max(1, pt::screen::native_width()));
    // Nearest rather than equal, because Scaled rounds down: 1161 of 1366 is a share of about
    // 0.8499, not 0.85. The strict comparison keeps the earlier candidate on a tie, starting with
    // High.
    int nearest = HighQuality;
    for (int q = 0; q <= HighQuality; ++q)
        if (std::abs(QualityFactors[q] - share) < std::abs(QualityFactors[nearest] - share))
            nearest = q;
    return nearest;
}

void SettingsPanel::ShowSettings() {
    Show(volumeText, volumeBar, StoredVolume());
    Show(effectsText, effectsBar, StoredEffects());
    if (pt::Text* t = qualityText.get()) t->text = QualityNames[StoredQuality()];
}

void SettingsPanel::VolumeUp() {
    ChangeVolume(VolumeStep);
}

void SettingsPanel::VolumeDown() {
    ChangeVolume(-VolumeStep);
}

void SettingsPanel::EffectsUp() {
    ChangeEffects(VolumeStep);
}

void SettingsPanel::EffectsDown() {
    ChangeEffects(-VolumeStep);
}

void SettingsPanel::QualityUp() {
    ChangeQuality(1);
}

void SettingsPanel::QualityDown() {
    ChangeQuality(-1);
}

void SettingsPanel::ChangeVolume(float step) {
    pt::prefs::set_float(Keys::Vol, Tenths(StoredVolume() + step));
    // Muted by the menu's toggle, the game stays silent until the toggle turns the sound on.
    const MainMenu_Manager* menu = MainMenu_Manager::mmsh.get();
    // With no menu registered, the sound counts as on.
    if (!menu || menu->soundState)
        if (SoundManager* sounds = SoundManager::_SoundManager.get()) sounds->changeVolume();
    ShowSettings();
}

// Unlike the main volume, this is applied whatever the menu's sound toggle says.
void SettingsPanel::ChangeEffects(float step) {
    pt::prefs::set_float(Keys::SFXVol, Tenths(StoredEffects() + step));
    if (SoundManager* sounds = SoundManager::_SoundManager.get()) sounds->sfxVolume();
    ShowSettings();
}

void SettingsPanel::ChangeQuality(int step) {
    // Pressing past either end stays on Low or High and applies that resolution again.
    const int quality = std::clamp(StoredQuality() + step, 0, HighQuality);
    const int width = Scaled(pt::screen::native_width(), quality);
    const int height = Scaled(pt::screen::native_height(), quality);
    // The height key may stay behind; start and StoredQuality both test the width key first, so a
    // leftover height is not read here.
    if (quality == HighQuality) {
        // No stored resolution: the display's own, as after the quality reset.
        pt::prefs::delete_key(Keys::ScreenResolutionWidth);
    } else {
        pt::prefs::set_int(Keys::ScreenResolutionWidth, width);
        pt::prefs::set_int(Keys::ScreenResolutionHeight, height);
    }
    pt::screen::set_resolution(width, height, false);
    ShowSettings();
}
