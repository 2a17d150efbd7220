// The engine's own component types (colliders, the interface, sound, cameras, the packages'
// animals and markers...), registered before the type registry answers its first question, so
// every program that links the engine has them without asking.
#include "engine/components.h"

#include "engine/ad_service.h"
#include "platform/activation.h"
#include "platform/animal_controller.h"
#include "platform/animal_pose.h"
#include "platform/animal_stats.h"
#include "platform/animator.h"
#include "platform/attack_trigger.h"
#include "platform/audio.h"
#include "platform/camera_rig.h"
#include "platform/controls.h"
#include "platform/daily_rewards.h"
#include "platform/hud_marker.h"
#include "platform/joystick.h"
#include "platform/marker_hud.h"
#include "platform/mesh_renderers.h"
#include "platform/navigation.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/pickup.h"
#include "platform/render.h"
#include "platform/respawner.h"
#include "platform/scroll_rect.h"
#include "platform/timeline.h"
#include "platform/ui.h"

namespace pt::engine {

// Pairs each component type with a name, one call per type, in alphabetical order without regard
// to case. The name is a string literal written separately from the template argument, so renaming
// a class in the code leaves its registered name as it was, and a misspelt string still compiles.
// A further engine component needs its header included above and a line of its own here; declaring
// the class does not add it to this list.
void register_engine_components() {
    register_component<Activation>("Activation");
    register_component<AdVideoPanel>("AdVideoPanel");
    register_component<AnimalController>("AnimalController");
    register_component<AnimalPose>("AnimalPose");
    register_component<AnimalStats>("AnimalStats");
    register_component<AnimalWander>("AnimalWander");
    register_component<Animator>("Animator");
    register_component<AttackTrigger>("AttackTrigger");
    register_component<AudioSource>("AudioSource");
    register_component<BoxCollider>("BoxCollider");
    register_component<Button>("Button");
    register_component<Camera>("Camera");
    register_component<Canvas>("Canvas");
    register_component<CanvasGroup>("CanvasGroup");
    register_component<CapsuleCollider>("CapsuleCollider");
    register_component<DailyRewards>("DailyRewards");
    register_component<FocusPause>("FocusPause");
    // FreeLookRig::reflect names three fields: recentering, follow and recenter_speed. The current
    // angle, yaw_, is not among them; late_update works it out from frame to frame. SpringArm,
    // defined beside the rig, is not registered here: its place() is handed the joints, time step
    // and mask by its caller.
    register_component<FreeLookRig>("FreeLookRig");
    register_component<HudMarker>("HudMarker");
    register_component<Image>("Image");
    register_component<Joystick>("Joystick");
    register_component<KeyShortcut>("KeyShortcut");
    register_component<Light>("Light");
    register_component<MarkerHud>("MarkerHud");
    register_component<MeshRenderer>("MeshRenderer");
    register_component<NavMeshAgent>("NavMeshAgent");
    register_component<NavMeshSurface>("NavMeshSurface");
    register_component<ParticleSystem>("ParticleSystem");
    register_component<Pickable>("Pickable");
    // Sorted without regard to case, Pickable comes before PickUp because 'a' precedes 'u';
    // Renderer and RenderSettings below follow the same rule.
    register_component<PickUp>("PickUp");
    register_component<RectTransform>("RectTransform");
    register_component<Renderer>("Renderer");
    register_component<RenderSettings>("RenderSettings");
    register_component<Respawner>("Respawner");
    register_component<ScrollRect>("ScrollRect");
    register_component<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    register_component<SphereCollider>("SphereCollider");
    register_component<Text>("Text");
    register_component<TimelinePlayer>("TimelinePlayer");
}

}  // namespace pt::engine
