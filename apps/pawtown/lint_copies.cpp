// What a flow's scenes must agree on. Every scene of the level flow carries a copy of the
// wallet so that it can be opened on its own, but a game keeps the first wallet it meets and the
// later copies remove themselves as their scenes come in: a reward or a price written in one
// copy alone is never paid or shown. The wallet pays one reward per level and prices one
// character per place in the store. The level selection shows one card per level, in level
// order, each opening its own level, and its strip must drag far enough to bring each card in.
#include <cmath>
#include <nlohmann/json.hpp>

#include "game/state/StoreScriptHandler.h"
#include "level_flow/menus/LevelSelection.h"
#include "level_flow/play/GameplayScript_Handler.h"
#include "level_flow/store/SelectionStoreHandler.h"
#include "lint.h"
#include "platform/scroll_rect.h"
#include "platform/ui.h"

namespace pt::lint {
namespace {

using Scene = ContentModel::Scene;

// Adds the quotes only; a quote mark inside the text is left unescaped, since the result goes into
// messages and is not parsed again.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The first component of type T in the flow's scenes, in build order, and where it is.
template <class T>
struct Found {
    // These are borrowed pointers, set together or left null together, and nothing here frees
    // them. A default Found tests false, so test it before following any of the three.
    const Scene* scene = nullptr;
    const GameObject* object = nullptr;
    const T* component = nullptr;
    explicit operator bool() const { return component != nullptr; }
};

// Gives one entry per component, not per object: an object carrying two T appears twice. Entries
// follow the order of `scenes`, which the callers rely on when they treat the front entry as the
// first one met.
template <class T>
std::vector<Found<T>> all_of(const std::vector<const Scene*>& scenes) {
    std::vector<Found<T>> out;
    for (const Scene* s : scenes)
        each_object(*s, [&](const GameObject& o) {
            for (T* c : o.get_components<T>()) out.push_back({s, &o, c});
        });
    return out;
}

// With no T in the scenes this returns an empty Found rather than failing, so callers have to test
// the result.
template <class T>
Found<T> first_of(const std::vector<const Scene*>& scenes) {
    auto all = all_of<T>(scenes);
    return all.empty() ? Found<T>{} : all.front();
}

// Prints the list as a JSON array, so 100 and 250 become [100,250] and an empty list becomes [].
std::string numbers(const EditorArray<int>& values) {
    return nlohmann::json(std::vector<int>(values.begin(), values.end())).dump();
}

// Drops the folders: "content/scenes/level/gameplay.json" gives "gameplay.json".
std::string file_name(const std::string& file) {
    return fs::path(file).filename().string();
}

// Checks one flow. The constructor finds the level list and the store once, and the checks then
// compare wallets and cards against them. It holds a reference to the findings and pointers to the
// scenes, so it must not outlive either.
class CopiesCheck {
  public:
    CopiesCheck(const ContentModel& model, const std::string& flow, Findings& findings)
        : scenes_(model.flow(flow)), findings_(findings) {
        // Either lookup may come back empty when the flow has no such component; the checks that
        // need it are then skipped rather than reported.
        levels_ = first_of<GameplayScript_Handler>(scenes_);
        store_ = first_of<SelectionStoreHandler>(scenes_);
    }

    void run() {
        check_wallets();
        for (const auto& selection : all_of<LevelSelection>(scenes_)) check_cards(selection);
    }

  private:
    std::string at(const Scene& s, const GameObject& o, std::string_view component,
                   std::string_view field = {}) const {
        return findings_.at(s.file, o, component, field);
    }
    // The scene's file is joined to the root here, while `at` hands it over as it stands.
    std::string shown(const Scene& s) const {
        return findings_.shown(fs::path(findings_.root()) / s.file);
    }

    // "Levels" of GameplayScript_Handler on "Controller" (content/scenes/level/gameplay.json).
    std::string level_list() const {
        // Follows levels_ without a test, so call it only once levels_ is known to be set.
        return "\"Levels\" of GameplayScript_Handler on " + quoted(levels_.object->path()) + " (" +
               shown(*levels_.scene) + ")";
    }
    // Zero can mean an empty list or no list at all; callers test levels_ first to tell the two
    // apart.
    int level_count() const { return levels_ ? levels_.component->Levels.size() : 0; }

    // Works in two steps: each later wallet is compared with the first, then the first alone is
    // measured against the levels and the characters, because its values are the ones the game
    // uses.
    void check_wallets() {
        const auto copies = all_of<StoreScriptHandler>(scenes_);
        if (copies.empty()) return;
        // The scenes come in build order, and the game starts at the first.
        const Found<StoreScriptHandler>& kept = copies.front();
        std::string every;
        for (const auto& c : copies)
            every += (every.empty() ? "" : ", ") + file_name(c.scene->file);
        // Starts with a space because it is appended to the end of a sentence, both in `fix` and
        // in the two size findings below.
        const std::string every_copy = " in every copy (" + every + ")";
        const std::string fix = ": write the same values" + every_copy;
        // Starts at 1 because copy 0 is the one compared against; a flow with a single wallet
        // compares nothing.
        for (std::size_t i = 1; i < copies.size(); ++i) {
            const auto& copy = copies[i];
            compare(copy, kept, "rewardPerLevels", copy.component->rewardPerLevels,
                    kept.component->rewardPerLevels, fix);
            compare(copy, kept, "costOfProduct", copy.component->costOfProduct,
                    kept.component->costOfProduct, fix);
        }
        const StoreScriptHandler& w = *kept.component;
        // Only a shortage is reported; extra rewards pass. With 4 rewards for 5 levels the finding
        // names level 5, the first one left unpaid.
        if (levels_ && w.rewardPerLevels.size() < level_count())
            findings_.add(at(*kept.scene, *kept.object, "StoreScriptHandler", "rewardPerLevels") +
                          std::to_string(w.rewardPerLevels.size()) + " rewards for the " +
                          std::to_string(level_count()) + " levels of " + level_list() +
                          ", so completing level " + std::to_string(w.rewardPerLevels.size() + 1) +
                          " finds no reward to pay: add one reward per level" + every_copy);
        // The same rule for prices: 3 prices for 4 characters names character 4.
        if (store_ && w.costOfProduct.size() < store_.component->objectSelected.size())
            findings_.add(at(*kept.scene, *kept.object, "StoreScriptHandler", "costOfProduct") +
                          std::to_string(w.costOfProduct.size()) + " prices for the " +
                          std::to_string(store_.component->objectSelected.size()) +
                          " characters of \"objectSelected\" of SelectionStoreHandler on " +
                          quoted(store_.object->path()) + " (" + shown(*store_.scene) +
                          "), so character " + std::to_string(w.costOfProduct.size() + 1) +
                          " has no price: add one price per character" + every_copy);
    }

    // Length and order both count, so [10,20] differs from [20,10] and from [10,20,30]. The
    // finding is placed on the later copy, not on the kept wallet.
    void compare(const Found<StoreScriptHandler>& copy, const Found<StoreScriptHandler>& kept,
                 const char* field, const EditorArray<int>& mine, const EditorArray<int>& theirs,
                 const std::string& fix) {
        if (std::vector<int>(mine.begin(), mine.end()) ==
            std::vector<int>(theirs.begin(), theirs.end()))
            return;
        findings_.add(at(*copy.scene, *copy.object, "StoreScriptHandler", field) + numbers(mine) +
                      " is not what the wallet of " + shown(*kept.scene) + " holds (" +
                      numbers(theirs) + "). The game keeps the first wallet it meets, " +
                      file_name(kept.scene->file) +
                      "'s, and this copy removes itself when its scene comes in, so its values "
                      "are never paid or shown" +
                      fix);
    }

    void check_cards(const Found<LevelSelection>& s) {
        const GameObject* strip = s.component->levelsParent.get();
        if (!strip) return;  // the boot check names a field that is required
        const Transform& t = strip->transform();
        // Every direct child of the strip counts as a card, whether or not it has a button.
        const int cards = t.child_count();
        // Without a level list the count is not judged, but the cards are still checked one by one
        // below.
        if (levels_ && cards != level_count()) {
            std::string line = at(*s.scene, *s.object, "LevelSelection", "levelsParent") +
                               quoted(strip->path()) + " holds " + std::to_string(cards) +
                               " cards for the " + std::to_string(level_count()) + " levels of " +
                               level_list();
            // Only the first missing or surplus card is named: for 5 levels, 3 cards report level
            // 4, and 7 cards report card 6.
            if (cards < level_count())
                line += ": level " + std::to_string(cards + 1) +
                        " has no card, so no player can ever choose it: add its card at the end "
                        "of " +
                        quoted(strip->path()) + " (docs/level-design.md, \"The level's card\")";
            else
                line += ": card " + std::to_string(level_count() + 1) +
                        " opens no level: remove it, or add its level";
            findings_.add(line);
        }
        for (int i = 0; i < t.child_count(); ++i) check_card(s, t.child(i).game_object(), i);
        check_drag(s, *strip);
    }

    // `i` counts from 0, as the argument of selectLevel does, while messages count from 1: the
    // third card has i = 2 and must call selectLevel with 2.
    void check_card(const Found<LevelSelection>& s, const GameObject& card, int i) {
        const std::string nth = std::to_string(i + 1);
        const Button* button = card.get_component<Button>();
        // Stays null both when the card has no button and when no click call matches, so both
        // cases give the same finding. If several calls match, the last one is judged.
        const BoundCall* select = nullptr;
        if (button)
            for (const BoundCall& call : button->on_click.calls())
                if (calls(call, "LevelSelection", "selectLevel")) select = &call;
        if (!select) {
            findings_.add(at(*s.scene, card, "Button", "on_click") +
                          "the card opens no level: its click calls no LevelSelection.selectLevel; "
                          "card " +
                          nth + " calls it with " + std::to_string(i));
        } else if (const int* arg = std::get_if<int>(&select->arg); arg && *arg != i) {
            // Reached only when the argument is held as an int. The second card (i = 1) calling
            // with 3 is reported as playing level 4, with the advice to call it with 1.
            findings_.add(
                at(*s.scene, card, "Button", "on_click") + "it is card " + nth +
                " of the strip, which the selection opens, locks and highlights as level " + nth +
                ", but its click calls selectLevel with " + std::to_string(*arg) +
                ", which plays level " + std::to_string(*arg + 1) + ": call it with " +
                std::to_string(i));
        }
        const Transform& t = card.transform();
        // The order of the two tests matters: child(0) is asked for only once the card is known to
        // have a child.
        if (t.child_count() == 0 || t.child(0).child_count() == 0)
            findings_.add(
                at(*s.scene, card, "LevelSelection", "levelsParent") +
                "the card has no lock overlay (its child 0's child 0), so the selection "
                "stops with a scene fault when it comes to it: give it the card's "
                "\"Card\"/\"Lock\" children (docs/level-design.md, \"The level's card\")");
    }

    // The strip scrolls by its drag range: a card whose middle it cannot bring to the middle of
    // the screen may stay off a narrow screen.
    void check_drag(const Found<LevelSelection>& s, const GameObject& strip) {
        for (const auto& view : all_of<ScrollRect>({s.scene})) {
            // Only a horizontal view in the selection's own scene whose content is this very strip
            // limits how far the cards can be dragged.
            if (view.component->content.get() != &strip || !view.component->horizontal) continue;
            const Transform& t = strip.transform();
            for (int i = 0; i < t.child_count(); ++i) {
                const GameObject& card = t.child(i).game_object();
                const RectTransform* r = card.get_component<RectTransform>();
                if (!r) continue;
                const float x = r->anchored_position.x;
                const Vec2 low = view.component->min_position, high = view.component->max_position;
                // Bringing a card at x to the middle means moving the strip to -x. With a range of
                // -800 to 0, a card at x = 900 needs -900 and is reported, with the advice to set
                // min_position x to -900. Half a unit of slack at each end lets rounding pass.
                if (-x >= low.x - 0.5f && -x <= high.x + 0.5f) continue;
                const bool left = -x < low.x;
                // Each card out of reach gets its own finding with the limit that card needs; when
                // several miss the same end, the farthest value covers them all.
                findings_.add(at(*s.scene, *view.object, "ScrollRect",
                                 left ? "min_position" : "max_position") +
                              "the strip's drag range stops at x = " +
                              number(left ? low.x : high.x) + ", so card " + std::to_string(i + 1) +
                              " " + quoted(card.path()) + " (x = " + number(x) +
                              ") can never be dragged to the middle of the screen, and on a "
                              "narrow screen not onto it: set " +
                              (left ? "min_position" : "max_position") + " x to " + number(-x));
            }
        }
    }

    // A value within 0.001 of a whole number prints without decimals, so 900 reads "900" and not
    // "900.0", and a negative zero from negating x reads "0". Others keep their fraction, as in
    // 12.5.
    static std::string number(float v) {
        const long whole = std::lround(v);
        if (std::abs(v - static_cast<float>(whole)) < 1e-3f) return std::to_string(whole);
        return nlohmann::json(v).dump();
    }

    // Must be filled before the constructor's body runs, since the lookups there walk it.
    std::vector<const Scene*> scenes_;
    Findings& findings_;
    Found<GameplayScript_Handler> levels_;
    Found<SelectionStoreHandler> store_;
};

}  // namespace

// Each flow gets a fresh check, so wallets are compared within a flow and never across flows.
void check_copies(const ContentModel& model, Findings& findings) {
    for (const std::string& flow : model.flows()) CopiesCheck(model, flow, findings).run();
}

}  // namespace pt::lint
