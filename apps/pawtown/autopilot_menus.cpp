// The way into play through the front end, as a player takes it: the game starts at scene 0 of
// its build list, and every screen on the way is got past with the buttons it shows. The level
// flow: the splash is waited out, the main menu's Play, the character store's Select and then
// Levels, and the level selection's card of the level. The quest flow: the quest menu's cover
// is waited out, its Play, and the dog panel's Select for the dog it shows.
//
// Screens are known by their components, buttons by what their click hooks call or by the
// screen's own fields, never by names. A screen that does not come, a button a tap would not
// reach, or a press after which nothing comes is told with the screen and the button, within
// the open bound.
#include <cmath>

#include "autopilot.h"
#include "engine/engine.h"
#include "level_flow/menus/LevelSelection.h"
#include "level_flow/menus/MainMenu_Manager.h"
#include "level_flow/menus/Splash.h"
#include "level_flow/play/GameplayScript_Handler.h"
#include "level_flow/store/SelectionStoreHandler.h"
#include "platform/ui.h"
#include "quest_flow/menus/Dog_Selection.h"
#include "quest_flow/menus/Menus_Script_Handler.h"

namespace pt::autopilot {
namespace {

template <class T>
T* enabled_under(GameObject& object) {
    if (!object.active_in_hierarchy()) return nullptr;
    if (T* c = object.get_component<T>(); c && c->enabled()) return c;
    const Transform& t = object.transform();
    for (int i = 0; i < t.child_count(); ++i)
        if (T* c = enabled_under<T>(t.child(i).game_object())) return c;
    return nullptr;
}

// The screen's component, when that screen is up: enabled on an active object of a live scene.
template <class T>
T* on_screen(engine::Engine& engine) {
    for (const auto& scene : engine.world().scenes()) {
        if (!scene->live) continue;
        for (GameObject* root : scene->roots)
            if (T* c = enabled_under<T>(*root)) return c;
    }
    return nullptr;
}

// The lock overlay of a level card: the card's child 0 holds it as its own child 0.
const GameObject* lock_of(const GameObject& card) {
    const Transform& t = card.transform();
    if (t.child_count() == 0 || t.child(0).child_count() == 0) return nullptr;
    return &t.child(0).child(0).game_object();
}

// How many frames the level strip must stand still before its card is pressed.
constexpr int strip_still_frames = 3;

}  // namespace

void Autopilot::boot() {
    engine_.scenes().load(0, LoadMode::single);
    frame();
}

Button* Autopilot::pressable(const Ref<GameObject>& object) const {
    GameObject* o = object.get();
    Button* b = o ? o->get_component<Button>() : nullptr;
    return b && screen_.can_press(*b) ? b : nullptr;
}

bool Autopilot::wait_for_screen(std::string_view screen, const std::function<bool()>& up,
                                std::string& why) {
    if (wait_for(up, settings_.open_bound)) return true;
    why = std::string(screen) + " did not come within " + seconds_text(settings_.open_bound);
    return false;
}

bool Autopilot::press_through(std::string_view screen, std::string_view button,
                              const std::function<Button*()>& find, std::string_view next,
                              const std::function<bool()>& arrived, std::string& why) {
    Button* b = nullptr;
    const bool shown = wait_for(
        [&] {
            screen_.look();
            b = find();
            return b != nullptr;
        },
        settings_.open_bound);
    if (!shown) {
        why = std::string(screen) + " shows no " + std::string(button) +
              " button a tap would reach, within " + seconds_text(settings_.open_bound);
        return false;
    }
    const std::string path = b->game_object().path();
    screen_.press(*b);
    frame();
    if (wait_for(arrived, settings_.open_bound)) return true;
    why = std::string(screen) + ": its " + std::string(button) + " button " + path +
          " led nowhere: " + std::string(next) + " did not come within " +
          seconds_text(settings_.open_bound);
    return false;
}

bool Autopilot::enter_level(int level, std::string& why) {
    auto menu = [&] { return on_screen<MainMenu_Manager>(engine_) != nullptr; };
    if (!wait_for_screen("the main menu", menu, why)) {
        if (on_screen<Splash>(engine_))
            why = "the splash did not give way to the main menu within " +
                  seconds_text(settings_.open_bound);
        return false;
    }
    auto store = [&] { return on_screen<SelectionStoreHandler>(engine_); };
    if (!press_through(
            "the main menu", "Play",
            [&] { return screen_.button_calling("MainMenu_Manager", "Play"); },
            "the character store", [&] { return store() != nullptr; }, why))
        return false;
    auto levels_button = [&] {
        return screen_.button_calling("SelectionStoreHandler", "LevelMode");
    };
    if (!press_through(
            "the character store", "Select",
            [&] {
                SelectionStoreHandler* s = store();
                return s ? pressable(s->selectPlayer) : nullptr;
            },
            "the choice of mode",
            [&] {
                screen_.look();
                return levels_button() != nullptr;
            },
            why))
        return false;
    if (!press_through(
            "the character store", "Levels", levels_button, "the level selection",
            [&] { return on_screen<LevelSelection>(engine_) != nullptr; }, why))
        return false;
    return press_card(level, why);
}

Autopilot::Card Autopilot::read_card(int level, Button*& button, std::string& why) {
    button = nullptr;
    const LevelSelection* selection = on_screen<LevelSelection>(engine_);
    // The strip's cards are gathered on the selection's first frame.
    if (!selection || selection->Levels.size() == 0) return Card::waiting;
    const std::string name = "level " + std::to_string(level + 1);
    if (level >= selection->Levels.size()) {
        why = "the level selection has no card for " + name + ": its strip holds " +
              std::to_string(selection->Levels.size());
        return Card::missing;
    }
    const GameObject* card = selection->Levels[level].get();
    if (!card) {
        why = "the level selection's card of " + name + " is gone";
        return Card::missing;
    }
    if (const GameObject* lock = lock_of(*card); lock && lock->active_self()) {
        why = "its card " + card->path() + " in the level selection is locked";
        return Card::locked;
    }
    // The strip scrolls to the highest open level first: the card is tapped where it comes
    // to rest, or where a drag of the strip brings it.
    const GameObject* strip = selection->levelbar.get();
    const Vec3 at = strip ? strip->transform().local_position() : Vec3(0);
    strip_still_ = at == strip_at_ ? strip_still_ + 1 : 0;
    strip_at_ = at;
    why = "its card " + card->path() + " is not where a tap would reach it (the strip " +
          (strip ? strip->path() + " stands at x = " + std::to_string(std::lround(at.x)) : "") +
          ")";
    if (strip_still_ < strip_still_frames) return Card::waiting;
    button = card->get_component<Button>();
    if (!button || !screen_.can_press(*button)) {
        // Off screen: the strip is dragged toward it, and the card is looked at again once the
        // strip rests.
        if (button && screen_.drag_toward(*button)) strip_still_ = 0;
        button = nullptr;
        return Card::waiting;
    }
    return Card::ready;
}

bool Autopilot::press_card(int level, std::string& why) {
    strip_still_ = 0;
    strip_at_ = Vec3(NAN);
    Button* card = nullptr;
    Card state = Card::waiting;
    const bool settled = wait_for(
        [&] {
            screen_.look();
            state = read_card(level, card, why);
            return state != Card::waiting;
        },
        settings_.open_bound);
    if (!settled && why.empty())
        why =
            "the level selection's strip did not come within " + seconds_text(settings_.open_bound);
    if (state != Card::ready) return false;
    const std::string path = card->game_object().path();
    screen_.press(*card);
    frame();
    auto fresh = [&] {
        const GameplayScript_Handler* c = GameplayScript_Handler::gsh.get();
        return c && c->id() != finished_controller_;
    };
    if (wait_for(fresh, settings_.open_bound)) return true;
    why = "the level selection: the card " + path + " led nowhere: the level gameplay did " +
          "not come within " + seconds_text(settings_.open_bound);
    return false;
}

bool Autopilot::enter_quests(std::string& why) {
    auto menu = [&] { return on_screen<Menus_Script_Handler>(engine_) != nullptr; };
    if (!wait_for_screen("the quest menu", menu, why)) return false;
    // Play is covered while the menu starts up; it is pressed when the cover has gone.
    auto dogs = [&] { return on_screen<Dog_Selection>(engine_); };
    if (!press_through(
            "the quest menu", "Play",
            [&] { return screen_.button_calling("Menus_Script_Handler", "playButton"); },
            "the dog panel", [&] { return dogs() != nullptr; }, why))
        return false;
    QuestView view;
    return press_through(
        "the dog panel", "Select",
        [&] {
            Dog_Selection* d = dogs();
            return d ? pressable(d->select_btn) : nullptr;
        },
        "the quest gameplay", [&] { return read_quest(view); }, why);
}

}  // namespace pt::autopilot
