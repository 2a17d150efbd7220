// The navigation-marker HUD: draws on-screen markers for a player seen through a camera.
#pragma once

#include "platform/editor_array.h"
#include "platform/object.h"
#include "platform/render.h"

namespace pt {

class MarkerHud : public Behaviour {
  public:
    Ref<Camera> player_camera;
    Ref<GameObject> player;
    // Interface elements no marker is drawn under (the task banner): a marker that would lie
    // beneath one is moved beside it, pointing at its target.
    EditorArray<Ref<GameObject>> keep_clear;

    // The live HUD: the most recently created one that still exists; nullptr when none.
    static MarkerHud* instance();
    void set_player_camera(Camera* camera) { player_camera = camera; }
    void set_player(GameObject* object) { player = object; }

    void awake() override;
    void on_destroy() override;
    static void reflect(TypeBuilder<MarkerHud>& t);
};

}  // namespace pt
