// Dresses the playable dog of the quest gameplay in the coat of the dog chosen in the menu
// ("SelectedDog"). The texture is set on the material itself, so every object that shares
// the material wears it.
#pragma once

#include "platform/editor_array.h"
#include "platform/object.h"
#include "platform/render.h"

class Dog_material_set : public pt::Behaviour {
  public:
    // The playable dog's material, and one coat per dog of the menu.
    const pt::Material* Dog_mat = nullptr;
    pt::EditorArray<const pt::Texture*> Dog_textures;
    // "SelectedDog" as read when the object was last activated.
    int Selected_Dog = 0;

    void on_enable() override;

    static void reflect(pt::TypeBuilder<Dog_material_set>& t);
};
