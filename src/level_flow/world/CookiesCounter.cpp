#include "level_flow/world/CookiesCounter.h"

#include "level_flow/world/LevelCalls.h"
#include "platform/log.h"

namespace {

constexpr int TrashLevel = 5;
constexpr int ItemLevel = 9;
constexpr double FirstTextDelay = 2.0;

// The item level writes its first label with a capital and the later ones without.
std::string Label(int level, bool first) {
    if (level == TrashLevel) return "Trash: ";
    if (level == ItemLevel) return first ? "Item: " : "item: ";
    return "Cookies: ";
}

}  // namespace

void CookiesCounter::reflect(pt::TypeBuilder<CookiesCounter>& t) {
    t.field("Cookies", &CookiesCounter::Cookies)
        .field("counter", &CookiesCounter::counter)
        .field("CookiesText", &CookiesCounter::CookiesText)
        .op("SetText", &CookiesCounter::SetText)
        .op("CountCookies", &CookiesCounter::CountCookies);
}

void CookiesCounter::start() {
    instance = this;
    invoke("SetText", FirstTextDelay);
}

void CookiesCounter::SetText() {
    // The count as it stands, not 0: an item delivered in the first two seconds must not be
    // wiped off the display until the next one arrives.
    WriteText(Label(SelectedLevel(), true));
}

void CookiesCounter::CountCookies() {
    const int level = SelectedLevel();
    // Deliveries beyond the total have no object left to show; they still count.
    if (level != ItemLevel && Cookies.in_range(counter)) {
        if (pt::GameObject* item = Cookies[counter].get())
            item->set_active(true);
        else
            pt::log::error(game_object().scene_name() + ": object \"" + game_object().path() +
                           "\", component CookiesCounter, field Cookies[" +
                           std::to_string(counter) + "]: empty, nothing to show");
    }
    ++counter;
    WriteText(Label(level, false));
    const bool last = counter >= Cookies.size();
    if (level == ItemLevel)
        pt::log::info(last ? "level 10 working check" : "level 9 working check");
    if (last) CompleteLevel();
}

void CookiesCounter::WriteText(const std::string& label) {
    CookiesText->text = label + std::to_string(counter) + "/" + std::to_string(Cookies.size());
}
