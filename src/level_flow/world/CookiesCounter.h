// Counts the items of a delivery task (cookies, trash, other items) brought to the level's
// drop points, shows "label count/total" on the HUD, and completes the level when the last
// one is in. Each delivery also shows the next object of `Cookies` (the growing pile of
// delivered items), except on level 9, whose items have no pile.
//
// Labels by the level being played (0-based): level 5 counts "Trash: ", level 9 "Item: " at
// first and "item: " once counting, every other level "Cookies: ".
#pragma once

#include <string>

#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/ui.h"

class CookiesCounter : public pt::Behaviour {
  public:
    // The live counter; set on its first frame, so the newest counter wins.
    static inline pt::Ref<CookiesCounter> instance;

    // One object per item to deliver, shown one by one; the length is the total.
    pt::EditorArray<pt::Ref<pt::GameObject>> Cookies;
    // Items delivered so far.
    int counter = 0;
    pt::Ref<pt::Text> CookiesText;

    // Registers the counter and writes the first text 2 s later.
    void start() override;
    // Writes the text with the count as it stands.
    void SetText();
    // Counts one delivered item.
    void CountCookies();

    static void reflect(pt::TypeBuilder<CookiesCounter>& t);

  private:
    void WriteText(const std::string& label);
};
