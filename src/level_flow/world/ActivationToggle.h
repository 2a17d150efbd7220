// Goes with a selection screen: while its object is shown, the guns on display are shown and
// the screen's canvas is drawn over everything, tied to the selection camera; when it is
// hidden, so are the guns.
#pragma once

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"

class ActivationToggle : public pt::Behaviour {
  public:
    pt::Ref<pt::GameObject> Guns;
    pt::Ref<pt::Canvas> canvas;
    pt::Ref<pt::Camera> SelectionCamera;

    void on_enable() override;
    void on_disable() override;
    static void reflect(pt::TypeBuilder<ActivationToggle>& t);
};
