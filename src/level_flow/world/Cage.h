// The choice of which cage to open to free the parrot. Walking up to a cage (its
// CageTrigger) shows the choice panel with that cage's button, beside the buttons of cages
// visited before; choosing (SelectCage) closes the panel, shows the opening blast and
// completes the level, whichever cage it was. The cages' colliders can be made solid or
// turned back into trigger volumes from the scene.
#pragma once

#include "platform/audio.h"
#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"

class Cage : public pt::Behaviour {
  public:
    // The live chooser; set on its first frame, so the newest chooser wins.
    static inline pt::Ref<Cage> instance;

    // The cages, each with a collider.
    pt::EditorArray<pt::Ref<pt::GameObject>> cageList;
    // One choose button per cage, in the same order.
    pt::EditorArray<pt::Ref<pt::GameObject>> cageButton;
    pt::Ref<pt::GameObject> cagePanel;
    pt::Ref<pt::GameObject> blast;
    // The parrot's call, played when a cage is offered.
    pt::Ref<pt::AudioSource> parrotSound;

    void start() override;
    // Offers cage cageNo: the panel and its button show.
    void OpenCagePanel(int cageNo);
    // Hides every cage's button; the panel stays as it is.
    void CloseAllbuttons();
    // The choose button.
    void SelectCage();
    // Cages become solid / trigger volumes again.
    void DisableTrigger();
    void EnableTrigger();
    // The delayed call of SelectCage.
    void levelComplete();

    static void reflect(pt::TypeBuilder<Cage>& t);

  private:
    void SetCagesTrigger(bool trigger);
};
