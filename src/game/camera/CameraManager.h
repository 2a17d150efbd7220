// The level's own third-person camera. It moves a rig of four nested objects so that the main
// camera follows a target (the dog, or one of two other targets picked with on-screen
// buttons):
//
//   Rig            carries this component; placed at the target and turned to its heading
//   Pivot          parent of the camera holder; its local position is the state's offset and
//                  its local rotation the pitch
//   Camera holder  parent of the main camera; only its local Z moves (the distance, negative
//                  behind the pivot), pulled in when geometry lies between pivot and camera
//   Main camera    the scene's camera tagged "MainCamera"; its field of view is blended
//
// The offset, distance and field of view blend toward those of a named camera state, and the
// state also says at which moment of the frame the camera moves (every frame, after every
// frame, or every physics step), so a state can follow a target that physics moves without
// jitter. The camera does not use the free-look rig.
//
// In free rotation the player turns the view (a drag on the free screen, the right stick, the
// arrow keys with Shift: the look input x and y), within the state's pitch range; with a
// followLag the heading also swings round behind a target that moves away or across, never
// while it comes toward the camera. Whatever the state, the main camera hangs on a spring arm
// from the target's body through the pivot to the camera holder: a ball as large as its near
// plane is swept along it, so the camera comes in at once in front of whatever solid stands
// in the way and eases back out when the way is clear.
#pragma once

#include <cstdint>
#include <string>

#include "platform/camera_rig.h"
#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"

// The moment of the frame at which the camera moves while a state is active.
enum class UpdateType { PerFrame, AfterFrame, PhysicsStep };
PT_ENUM_NAMES(UpdateType, "PerFrame", "AfterFrame", "PhysicsStep")

// One camera state, selected by its id. The pivot's pitch is kept between -minAngle and
// maxAngle; each useDefualt flag takes that value from the state built at activation instead.
struct CameraState {
    std::string id;
    float minAngle = 0;
    float maxAngle = 0;
    bool useDefualtPosition = false;
    pt::Vec3 pivotPosition{0, 0, 0};
    bool useDefualtCameraZ = false;
    float cameraZ = 0;
    bool useDefualtFov = false;
    float cameraFov = 0;
    UpdateType updateType = UpdateType::PerFrame;

    static void reflect(pt::RecordBuilder<CameraState>& r) {
        r.field("id", &CameraState::id)
            .field("minAngle", &CameraState::minAngle)
            .field("maxAngle", &CameraState::maxAngle)
            .field("useDefualtPosition", &CameraState::useDefualtPosition)
            .field("pivotPosition", &CameraState::pivotPosition)
            .field("useDefualtCameraZ", &CameraState::useDefualtCameraZ)
            .field("cameraZ", &CameraState::cameraZ)
            .field("useDefualtFov", &CameraState::useDefualtFov)
            .field("cameraFov", &CameraState::cameraFov)
            .field("updateType", &CameraState::updateType);
    }
};

class CameraManager : public pt::Behaviour {
  public:
    // The most recently created camera manager.
    static inline pt::Ref<CameraManager> singelton;

    // Free-rotation mode only: leaves the rig's heading and the pitch alone.
    bool holdCamera = false;
    // At activation, also append the state built from the scene's camera, named "Normal".
    bool addDefualtAsNormal = false;
    // The followed object. When it is not active the camera falls back to the object tagged
    // "Player" (the dog), whatever a button chose.
    pt::Ref<pt::GameObject> target;
    pt::Ref<pt::GameObject> main_Target;
    pt::Ref<pt::GameObject> left_Target;
    pt::Ref<pt::GameObject> right_Target;
    // Id of the active state; follows every change of state.
    std::string activeStateID;
    float moveSpeed = 5;     // follow rate, free-rotation mode
    float turnSpeed = 1.5f;  // degrees per step per unit of look input
    float turnSpeedController = 5.5f;
    float turnSmooth = 0.1f;    // seconds; 0 or less: the look input is used as it is
    bool isController = false;  // picks turnSpeedController; set at every activation
    // True: the rig sits on the target and turns to its heading. False: free rotation, the rig
    // eases toward the target and turns with the look input.
    bool isSmoothFollow = true;
    pt::Ref<pt::GameObject> l_CamButton;
    pt::Ref<pt::GameObject> r_CamButton;
    pt::Ref<pt::GameObject> m_CamButton;
    // Found from the main camera at run time: its parent and its parent's parent.
    pt::Ref<pt::GameObject> pivot;
    pt::Ref<pt::GameObject> cameraTrans;
    // The layers the pull-in rays test against (a mask of layers to hit, despite the name).
    int ignoreLayers = 0;
    pt::Vec3 targetPosOffset{0, 0, 0};  // free-rotation mode
    pt::Vec3 targetPosition{0, 0, 0};
    // Look input, horizontal and vertical: the player's turning of the view (input::look),
    // taken at the first camera step of each frame in free rotation.
    float x = 0;
    float y = 0;
    float lookAngle = 0;
    float tiltAngle = 0;
    float smoothX = 0;
    float smoothY = 0;
    float smoothXvelocity = 0;
    float smoothYvelocity = 0;
    // Free rotation: the seconds in which the heading swings round behind a moving target (0
    // or less: it never turns by itself), and how long it leaves the view alone after the
    // player turned it.
    float followLag = 0;
    float followPause = 1.5f;
    // How high above the target's feet the spring arm starts: a point inside its body.
    float armBase = 0.5f;
    // Searched in list order; the first state with an id wins.
    pt::EditorArray<CameraState> cameraStates;
    CameraState activeState;
    // Built at every activation from the scene's camera.
    CameraState defualtState;

    void awake() override;
    void on_enable() override;
    void update() override;
    void late_update() override;
    void fixed_update() override;

    // The three target buttons form a cycle main -> left -> right -> main: each hides its own
    // button and shows the next one.
    void MainCameraON();
    void LeftCameraON();
    void RightCameraON();
    // Makes the first state with this id (exact text) active; an id already active, or found
    // nowhere, changes nothing. The new state's moment applies from the next moment on.
    void ChangeState(const std::string& id);
    void ChangeState(const std::string& id, bool doSmoothCam);
    void ChangeState(const std::string& id, bool doSmoothCam, bool iscontroller);

    static void reflect(pt::TypeBuilder<CameraManager>& t);

  private:
    void AtMoment(UpdateType moment);
    void CameraStep();
    void Follow(float dt);
    void FreeRotation(pt::Transform& pivotTransform, float dt);
    void Framing(pt::Transform& pivotTransform, pt::Transform& holder, float dt);
    float CollisionTest(const pt::Transform& pivotTransform, const pt::Transform& holder,
                        float targetZ) const;
    void FindRig();
    void TakeLookInput(float dt);
    void FollowBehind(float dt);
    void HangCamera(const pt::Transform& pivotTransform, const pt::Transform& holder, float dt);

    pt::Ref<pt::Camera> camera_;  // the main camera found on creation
    pt::SpringArm arm_;
    pt::Vec3 cameraRest_{0, 0, 0};  // the main camera's place in its holder, as the scene has it
    std::uint64_t lookFrame_ = 0;   // the frame whose look input was taken (frame count + 1)
    float sinceLook_ = 1e9f;        // seconds since the player last turned the view
    pt::Vec3 lastTargetPosition_{0, 0, 0};
    bool haveLastTarget_ = false;
};
