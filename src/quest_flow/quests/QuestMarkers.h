// Points the player to the quest's prey: while a quest is being played, the nearest living
// animal of each kind the quest still asks for wears its marker on the screen (the marker HUD
// holds it on the screen's edge when it is out of view), so the hunt can be found at night
// too. Every other animal's marker is off, and between quests none shows.
//
// An animal is the object carrying an AnimalType; its marker is the HudMarker on it or below
// it. It is living while it is active, its stats (if any) say it is not dead and its body's
// collider (if any) is still on: a dying enemy switches its collider off at once.
//
// The animals are looked for under `animals` (the scene's residents) and under the current
// quest's copy (the animals it brought), a few times a second and at once when the quest
// changes; the markers then follow their animals by themselves.
#pragma once

#include <vector>

#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "quest_flow/quests/Animals.h"

class AnimalType;
class Quest;
namespace pt {
class HudMarker;
}

class QuestMarkers : public pt::Behaviour {
  public:
    // Where the scene's own animals live.
    pt::EditorArray<pt::Ref<pt::GameObject>> animals;
    // Whose distance counts: the dog. Empty: the quest manager's player.
    pt::Ref<pt::GameObject> player;
    // Real seconds between two looks for the nearest animals.
    float refresh = 0.25f;

    void update() override;
    void on_disable() override;
    static void reflect(pt::TypeBuilder<QuestMarkers>& t);

  private:
    struct Candidate {
        pt::Ref<pt::HudMarker> marker;
        Animals kind;
        float distance;
    };
    void Refresh(const Quest* quest, pt::Vec3 from);
    void Gather(pt::GameObject& root, const Quest& quest, pt::Vec3 from);
    void ShowOnly(const Quest* quest);

    std::vector<Candidate> candidates_;           // kept for its capacity
    std::vector<pt::Ref<pt::HudMarker>> shown_;   // the markers this component switched on
    std::vector<pt::Ref<pt::HudMarker>> chosen_;  // scratch, kept for its capacity
    pt::Id quest_;                                // the quest the markers were chosen for
    double next_look_ = 0;
};
