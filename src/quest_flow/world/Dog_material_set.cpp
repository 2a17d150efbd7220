/*
 * On each activation, looks up the stored dog choice and puts that dog's texture on the material.
 */
#include "quest_flow/world/Dog_material_set.h"

#include "platform/fault.h"
#include "platform/store.h"

void Dog_material_set::reflect(pt::TypeBuilder<Dog_material_set>& t) {
    t.field("Dog_mat", &Dog_material_set::Dog_mat)
        .field("Dog_textures", &Dog_material_set::Dog_textures)
        .field("Selected_Dog", &Dog_material_set::Selected_Dog);
}

void Dog_material_set::on_enable() {
    Selected_Dog = pt::prefs::get_int("SelectedDog", 0);
    // Checked before the lookup, since both texture calls below go through this pointer.
    if (!Dog_mat) pt::scene_fault("field Dog_mat: no material to dress the dog in");
    const pt::Texture* coat = Dog_textures[Selected_Dog];
    // The coat glows with the same picture where the material emits (night lights).
    Dog_mat->set_texture("_MainTex", coat);
    Dog_mat->set_texture("_EmissionMap", coat);
}
