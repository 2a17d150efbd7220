// The level flow's main menu: menu music, the coin balance, the settings, shop and exit
// panels, the sound toggle, the turning sky, the outbound links and the way on to the
// character store (scene 2) behind the loading panel.
//
// Needs the SoundManager and StoreScriptHandler instances, which persist from earlier scenes
// (the menu scene carries its own copies so it also works when booted directly). The coin text
// follows the wallet's coinsChanged, so a daily prize claimed here shows at once.
#pragma once

#include <string>

#include "platform/assets.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

class MainMenu_Manager : public pt::Behaviour {
  public:
    // The registered main menu: set on the first frame when no live menu is registered.
    static inline pt::Ref<MainMenu_Manager> mmsh;

    pt::Ref<pt::GameObject> settingsDialoug;
    pt::Ref<pt::GameObject> Shop;
    pt::Ref<pt::Image> soundButton;
    const pt::Sprite* soundOn = nullptr;
    const pt::Sprite* SoundOff = nullptr;
    // The toggle's state: true = sound on. Not stored: a new visit starts on again.
    bool soundState = true;
    pt::Ref<pt::GameObject> exitPanel;
    pt::Ref<pt::Text> UserCoinsText;
    // Decorations hidden while the exit panel is open and while the next scene loads.
    pt::Ref<pt::GameObject> parrot;
    pt::Ref<pt::GameObject> parrotButterfly;

    // The loading screen.
    pt::Ref<pt::GameObject> loadingPanel;
    pt::Ref<pt::Text> loading_Text;
    pt::Ref<pt::Image> LoadingBar;
    // Simulated fill: while set, the bar grows by 0.006 per frame until full.
    bool isLoading = false;

    // Outbound addresses, set in the menu scene. Only http and https addresses open.
    std::string privacyPolicyUrl;
    std::string moreAppsUrl;
    // Followed by the application's package identifier to form its store page.
    std::string storePageUrlPrefix;

    void start() override;
    void update() override;
    void late_update() override;

    void OnStart();
    void updateCoins();
    void PlayButtonClickSound();
    void settingsDialougStatus(bool status);
    void Play();
    void SoundToggle();
    void Exitbtn();
    void ExitCancel();
    void GotoShop();
    void OpenPrivacyLink();
    void OpenMoreapps();
    void rateUsApp();

    static void reflect(pt::TypeBuilder<MainMenu_Manager>& t);

  private:
    pt::Routine LoadScene();
    // Play has started the scene change.
    bool loadStarted_ = false;
};
