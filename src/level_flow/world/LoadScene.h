// A trigger volume that streams a section of the city in while the dog (or the parrot, while
// it is the actor in control) is inside, and out again when it leaves. Sections are scenes of
// the build list, named in sceneName, added to the loaded ones in the background.
//
// isLoaded says whether the section is wanted and changes at once. Only one load or unload
// of the section is under way at a time: a change asked for while one is still running
// follows when it has finished, and only if it is still wanted then. So a dog that brushes
// the edge of the volume (in and out within a few frames) leaves neither a section behind
// nor two copies of it.
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"

class LoadScene : public pt::Behaviour {
  public:
    // Build-list name of the section.
    std::string sceneName;
    // The section is wanted (loaded, or on its way).
    bool isLoaded = false;

    void on_enable() override;
    void on_disable() override;
    void on_trigger_enter(pt::Collider& other) override;
    void on_trigger_exit(pt::Collider& other) override;

    // Adds the section unless it is already wanted.
    void Load_Scene();
    // Removes the section if it is wanted.
    void UnLoad_Scene();

    static void reflect(pt::TypeBuilder<LoadScene>& t);

  private:
    // Brings the section in line with isLoaded, one operation at a time.
    void Stream();
    pt::Routine AfterOperation();

    pt::AsyncOperation operation_;  // the last load or unload started
    bool streamed_ = false;         // what the last operation asked for
    bool waiting_ = false;          // a routine waits for operation_
};
