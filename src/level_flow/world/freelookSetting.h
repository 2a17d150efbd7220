// On the dog's free-look camera rig: a second after the rig is shown (the dog has just been
// handed control), the rig starts turning back behind the dog's heading.
#pragma once

#include "platform/camera_rig.h"
#include "platform/object.h"

class freelookSetting : public pt::Behaviour {
  public:
    void on_enable() override;
    // Switches on the re-centring of the rig on its own object.
    void UpdateCameraPosition();
    static void reflect(pt::TypeBuilder<freelookSetting>& t);
};
