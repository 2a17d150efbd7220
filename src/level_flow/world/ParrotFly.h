// A parrot's short flight played as a flip-book: the stage objects are shown one after another
// with a fixed pause between them, and the last one stays. Every activation plays it again
// from the first stage.
#pragma once

#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"

class ParrotFly : public pt::Behaviour {
  public:
    // The stages in order. Six take part; any further ones are hidden and stay hidden.
    pt::EditorArray<pt::Ref<pt::GameObject>> parrots;
    // Pause between two stages, in seconds of game time.
    float adder = 0;

    void on_enable() override;
    static void reflect(pt::TypeBuilder<ParrotFly>& t);

  private:
    pt::Routine Fly();

    // The pause of the flight under way: changing adder mid-flight keeps its pace.
    float delay = 0;
};
