/*
 * Decides which animals' markers are lit while a quest is played. update limits how often the
 * search runs and finds the quest and the dog; Refresh has Gather walk the object trees into
 * candidates_, and ShowOnly picks the nearest per kind and switches the markers. shown_ carries
 * the lit markers from one pass to the next, so a marker whose animal has dropped out of the
 * search can still be switched off.
 */
#include "quest_flow/quests/QuestMarkers.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/animal_stats.h"
#include "platform/hud_marker.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "quest_flow/quests/AnimalType.h"
#include "quest_flow/quests/Quest.h"
#include "quest_flow/quests/QuestManager.h"

namespace {

// More than the kinds there are.
constexpr std::size_t kKinds = 16;

bool Living(const pt::GameObject& animal) {
    if (!animal.active_in_hierarchy()) return false;
    if (const pt::AnimalStats* s = animal.get_component<pt::AnimalStats>(); s && s->is_dead())
        return false;
    const pt::Collider* body = animal.get_component<pt::Collider>();
    return !body || body->is_active_and_enabled();
}

// Whether the quest still asks for kills of this kind.
bool Wanted(const Quest& quest, Animals kind) {
    // A kind missing from the targets and a kind whose number is zero are both unwanted.
    const auto it = quest.targets.find(kind);
    return it != quest.targets.end() && it->second > 0;
}

// An abandoned quest is still held in currentQuest, so Ended() is checked as well to make it count
// as no quest.
const Quest* PlayedQuest() {
    const QuestManager* manager = QuestManager::instance.get();
    const Quest* quest = manager ? manager->currentQuest.get() : nullptr;
    return quest && !quest->Ended() && quest->is_active_and_enabled() ? quest : nullptr;
}

}  // namespace

void QuestMarkers::update() {
    const Quest* quest = PlayedQuest();
    const pt::Id played = quest ? quest->id() : pt::Id{};
    const double now = pt::time::real_since_start();
    // A change of quest skips the wait. Without a quest both ids are the default one, so the idle
    // case is throttled too: a look at 10.0 s with a refresh of 0.25 allows the next at 10.25 s.
    if (played == quest_ && now < next_look_) return;
    quest_ = played;
    next_look_ = now + refresh;
    const pt::GameObject* dog = player.get();
    if (!dog)
        if (const QuestManager* manager = QuestManager::instance.get()) dog = manager->player.get();
    if (!quest || !dog) {
        ShowOnly(nullptr);
        return;
    }
    Refresh(quest, dog->transform().position());
}

void QuestMarkers::on_disable() {
    ShowOnly(nullptr);
    // Forgetting the quest makes the first update after re-enabling look at once if a quest is
    // being played, whatever next_look_ says.
    quest_ = pt::Id{};
}

void QuestMarkers::Refresh(const Quest* quest, pt::Vec3 from) {
    candidates_.clear();
    for (const pt::Ref<pt::GameObject>& root : animals)
        if (pt::GameObject* r = root.get()) Gather(*r, *quest, from);
    Gather(quest->game_object(), *quest, from);
    ShowOnly(quest);
}

void QuestMarkers::Gather(pt::GameObject& root, const Quest& quest, pt::Vec3 from) {
    // Markers below an inactive object do not become candidates; if they were lit, ShowOnly finds
    // them through shown_ and switches them off.
    if (!root.active_in_hierarchy()) return;
    if (const AnimalType* type = root.get_component<AnimalType>()) {
        // Every animal's marker is looked at, so that one no longer wanted goes off.
        pt::HudMarker* marker = root.get_component_in_children<pt::HudMarker>(true);
        if (!marker) return;
        const pt::Vec3 d = root.transform().position() - from;
        const bool wanted = Wanted(quest, type->Animtype) && Living(root);
        // A distance of -1 keeps a dead or unwanted animal on the list, so its marker is switched
        // off, but out of the contest. Height is ignored: an offset of 3 in x and 4 in z gives 5.
        candidates_.push_back({marker, type->Animtype, wanted ? std::hypot(d.x, d.z) : -1.0f});
        return;  // animals do not nest
    }
    const pt::Transform& t = root.transform();
    for (int i = 0; i < t.child_count(); ++i) Gather(t.child(i).game_object(), quest, from);
}

// Switches on the marker of the nearest wanted animal of each kind and every other one off,
// touching only those that change.
void QuestMarkers::ShowOnly(const Quest* quest) {
    chosen_.clear();
    if (quest) {
        // Holds an index into candidates_ for each kind, or -1 while none is found.
        std::array<int, kKinds> nearest;
        nearest.fill(-1);
        for (int i = 0; i < static_cast<int>(candidates_.size()); ++i) {
            const Candidate& c = candidates_[i];
            const auto k = static_cast<std::size_t>(c.kind);
            // A kind of 16 or more would index past the array, so it is passed over and its marker
            // ends up off.
            if (c.distance < 0 || k >= nearest.size()) continue;
            // The strict comparison lets the earlier candidate win a tie: distances 7, 4 and 4
            // choose index 1.
            if (nearest[k] < 0 || c.distance < candidates_[nearest[k]].distance) nearest[k] = i;
        }
        for (int i = 0; i < static_cast<int>(candidates_.size()); ++i) {
            pt::HudMarker* marker = candidates_[i].marker.get();
            if (!marker) continue;
            const auto k = static_cast<std::size_t>(candidates_[i].kind);
            const bool chosen = k < nearest.size() && nearest[k] == i;
            if (marker->enabled() != chosen) marker->set_enabled(chosen);
            if (chosen) chosen_.push_back(candidates_[i].marker);
        }
    }
    // Those shown before and not found again (their animal gone, the quest over) go off too.
    for (const pt::Ref<pt::HudMarker>& m : shown_) {
        pt::HudMarker* marker = m.get();
        if (marker && marker->enabled() &&
            std::find(chosen_.begin(), chosen_.end(), m) == chosen_.end())
            marker->set_enabled(false);
    }
    // The chosen markers become the shown ones of the next pass, and the old list becomes the
    // scratch that is cleared on entry.
    shown_.swap(chosen_);
}

void QuestMarkers::reflect(pt::TypeBuilder<QuestMarkers>& t) {
    t.field("animals", &QuestMarkers::animals)
        .field("player", &QuestMarkers::player)
        .field("refresh", &QuestMarkers::refresh);
}
