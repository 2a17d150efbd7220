#include "platform/animal_pose.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/draw_registry.h"
#include "platform/animal_controller.h"
#include "platform/animator.h"
#include "platform/hud_marker.h"
#include "platform/mesh_renderers.h"
#include "platform/time.h"

namespace pt {
namespace {

constexpr float kPi = 3.14159265f;
// A four-beat walk (back left, front left, back right, front right) and a trot (the diagonal
// pairs together): where each leg (front left, front right, back left, back right) is in the
// cycle.
constexpr float kWalk[4] = {0.25f, 0.75f, 0.0f, 0.5f};
constexpr float kTrot[4] = {0.0f, 0.5f, 0.5f, 0.0f};
// The share of a cycle a foot spends on the ground, walking and running.
constexpr float kWalkStance = 0.55f, kRunStance = 0.32f;
// The stride at a walk, in leg lengths; running doubles it (the feet are off the ground for
// longer, so each foot still reaches what it stands on).
constexpr float kStride = 1.3f;
constexpr float kFallSeconds = 0.6f, kLieStill = 0.9f;

float ease(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

float approach(float current, float target, float rate, float dt) {
    return current + (target - current) * std::min(1.0f, rate * dt);
}

float fract(float x) {
    return x - std::floor(x);
}

Mat4 at(Vec3 p) {
    return glm::translate(Mat4(1), p);
}

Mat4 turn(float degrees, Vec3 axis) {
    return glm::mat4_cast(glm::angleAxis(glm::radians(degrees), axis));
}

// A bone at `p` turned about the X axis by `radians` (legs swing in their own upright plane),
// built directly: this runs for every leg of every animal, every frame.
Mat4 swung(Vec3 p, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    Mat4 m(1);
    m[1] = Vec4(0, c, s, 0);
    m[2] = Vec4(0, -s, c, 0);
    m[3] = Vec4(p, 1);
    return m;
}

// The angle of a direction in the upright plane of a leg: from forward (+z) toward up (+y).
float pitch_of(Vec3 d) {
    return std::atan2(d.y, d.z);
}

}  // namespace

void AnimalPose::on_enable() {
    has_last_ = false;
    if (!skeleton_) rig_tried_ = false;
}

bool AnimalPose::find_rig() {
    if (skeleton_) return true;
    if (rig_tried_) return false;
    rig_tried_ = true;
    SkinnedMeshRenderer* r = body.get();
    if (!r) {
        r = game_object().get_component_in_children<SkinnedMeshRenderer>(true);
        body = r;
    }
    if (!r || !r->skeleton()) return false;
    skeleton_ = r->skeleton();
    skeleton_->rest_pose(rest_);
    // Looked up once: what it reads stays on its object.
    if (!controller.get()) controller = get_component<AnimalController>();
    animator_ = get_component<Animator>();
    mesh_scale_ = std::max(glm::length(Vec3(r->transform().local_to_world()[0])), 1e-4f);
    const Skeleton& s = *skeleton_;
    hips_ = s.find("hips");
    chest_ = s.find("chest");
    head_ = s.find("head");
    tail1_ = s.find("tail1");
    tail2_ = s.find("tail2");
    wing_l_ = s.find("wing_l");
    wing_r_ = s.find("wing_r");
    const bool bird = wing_l_ >= 0 || wing_r_ >= 0;
    const char* names[4][2] = {
        {"leg_fl", "shin_fl"}, {"leg_fr", "shin_fr"}, {"leg_bl", "shin_bl"}, {"leg_br", "shin_br"}};
    const char* bird_names[2][2] = {{"leg_l", "shin_l"}, {"leg_r", "shin_r"}};
    legs_count_ = 0;
    float height = 0;
    for (int i = 0; i < (bird ? 2 : 4); ++i) {
        Leg leg;
        leg.thigh = s.find(bird ? bird_names[i][0] : names[i][0]);
        leg.shin = s.find(bird ? bird_names[i][1] : names[i][1]);
        if (leg.thigh < 0 || leg.shin < 0) continue;
        leg.hip = Vec3(rest_[static_cast<std::size_t>(leg.thigh)][3]);
        leg.knee = Vec3(rest_[static_cast<std::size_t>(leg.shin)][3]);
        leg.foot = bird ? leg.knee + (leg.knee - leg.hip) : Vec3(leg.knee.x, 0, leg.knee.z);
        leg.front = !bird && i < 2;
        leg.thigh_pitch = pitch_of(leg.knee - leg.hip);
        leg.shin_pitch = pitch_of(leg.foot - leg.knee);
        leg.offset = kWalk[i];
        height += leg.hip.y;
        width_ = std::max(width_, std::abs(leg.hip.x) * 1.8f);
        legs_[static_cast<std::size_t>(legs_count_++)] = leg;
    }
    if (legs_count_ > 0) leg_length_ = std::max(height / static_cast<float>(legs_count_), 0.05f);
    return true;
}

AnimalPose::State AnimalPose::read_state(float dt) {
    State s;
    const Vec3 now = transform().position();
    AnimalController* c = controller.get();
    if (c) {
        const Vec3 v = c->velocity();
        s.speed = std::sqrt(v.x * v.x + v.z * v.z) / mesh_scale_;
        s.grounded = c->grounded();
        s.sitting = c->sitting();
        s.dead = c->dead();
        s.attacking = c->attacking();
        if (s.attacking && c->attacks.in_range(c->current_attack()))
            s.attack_length = std::max(c->attacks[c->current_attack()].duration, 0.05f);
        s.flying = !s.grounded;
        if (s.attacking && c->current_attack() != last_attack_) attack_time_ = 0;
        last_attack_ = c->current_attack();
    } else {
        // Moved by its navigation agent: how far it went since the last frame.
        if (has_last_ && dt > 0) {
            const Vec3 d = now - last_position_;
            s.speed = std::sqrt(d.x * d.x + d.z * d.z) / dt / mesh_scale_;
        }
        if (const Animator* a = animator_.get()) {
            s.winding = a->get_bool("Shoot");
            s.dead = a->trigger_set("Die") || a->get_bool("Dead");
        }
    }
    last_position_ = now;
    has_last_ = true;
    if (!s.attacking) attack_time_ = -1;
    return s;
}

const GameObject* AnimalPose::seen_target() const {
    if (const GameObject* o = look_at.get()) return o;
    if (!look_at_markers) return nullptr;
    const GameObject* best = nullptr;
    float nearest = look_range;
    const Vec3 here = transform().position();
    const engine::World& world = engine::current_world();
    engine::draw_registry().markers.for_each(world, [&](HudMarker& m) {
        if (!m.enabled() || !m.game_object().active_in_hierarchy()) return;
        for (const Transform* t = &m.transform(); t; t = t->parent())
            if (t == &transform()) return;  // its own
        const float d = glm::length(m.transform().position() - here);
        if (d < nearest) {
            nearest = d;
            best = &m.game_object();
        }
    });
    return best;
}

float AnimalPose::head_turn(float dt) {
    float target = 0;
    const GameObject* seen = seen_target();
    const SkinnedMeshRenderer* r = body.get();
    if (seen && r && seen->active_in_hierarchy()) {
        const Mat4 to_mesh = glm::inverse(r->transform().local_to_world());
        const Vec3 p = Vec3(to_mesh * Vec4(seen->transform().position(), 1));
        const float distance = glm::length(p) * mesh_scale_;
        const float angle = glm::degrees(std::atan2(p.x, p.z));
        if (distance <= look_range && std::abs(angle) < 110)
            target = std::clamp(angle, -60.0f, 60.0f);
    } else {
        target = 18 * std::sin(time_ * 0.45f) * std::sin(time_ * 0.17f + 1);  // a glance round
    }
    head_yaw_ = approach(head_yaw_, target, 5, dt);
    return head_yaw_;
}

void AnimalPose::late_update() {
    const float dt = time::delta();
    if (!find_rig()) return;
    SkinnedMeshRenderer* r = body.get();
    if (!r) return;
    last_state_ = read_state(dt);
    // The bones' matrices only serve drawing: without a window they are worked out when asked
    // for (foot()), from the state as it stands.
    posed_ = engine::Engine::current().draws();
    pose(last_state_, std::max(dt, 0.0f), posed_);
}

void AnimalPose::pose(const State& s, float dt, bool build) {
    time_ += dt;
    std::vector<Mat4>& out = body.get()->pose;
    if (wing_l_ >= 0 || wing_r_ >= 0) {
        out = rest_;
        pose_bird(s, dt, out);
        return;
    }
    if (build) out = rest_;  // same length after the first frame: no allocation
    const float L = leg_length_;
    const bool moving = s.speed > 0.05f && s.grounded && !s.dead && !s.sitting;
    run_blend_ = approach(run_blend_, std::clamp((s.speed / L - 5.0f) / 6.0f, 0.0f, 1.0f), 4, dt);
    sit_blend_ = approach(sit_blend_, s.sitting && !s.dead ? 1.0f : 0.0f, 6, dt);
    air_blend_ = approach(air_blend_, !s.grounded && !s.dead ? 1.0f : 0.0f, 10, dt);
    const float cycle = (stride > 0 ? stride : kStride * L) * (1 + run_blend_);
    if (moving) phase_ += s.speed * dt / cycle;

    // The body: lowered a little while moving (so the legs reach their steps), bobbing twice a
    // cycle; the rump lowered to sit; crouched at the front while winding up an attack.
    const float bob =
        moving ? L * (0.03f + 0.03f * run_blend_) * (0.5f - 0.5f * std::cos(4 * kPi * phase_))
               : 0.012f * L * (0.5f + 0.5f * std::sin(time_ * 2.2f));
    float crouch_front = (moving ? 0.11f * L : 0) + bob + 0.06f * L * sit_blend_;
    float crouch_back = (moving ? 0.11f * L : 0) + bob + 0.42f * L * sit_blend_;
    Vec3 head_shift(0);
    float head_pitch = 0;
    if (s.attacking) {
        if (attack_time_ < 0) attack_time_ = 0;
        attack_time_ += dt;
        const float t = std::clamp(attack_time_ / s.attack_length, 0.0f, 1.0f);
        const float draw = t < 0.35f ? ease(t / 0.35f) : 1 - ease((t - 0.35f) / 0.25f);
        const float snap = t < 0.35f  ? 0
                           : t < 0.6f ? ease((t - 0.35f) / 0.25f)
                                      : 1 - ease((t - 0.6f) / 0.4f);
        head_shift =
            Vec3(0, 0.08f * L * draw - 0.12f * L * snap, -0.12f * L * draw + 0.3f * L * snap);
        head_pitch = -12 * draw + 18 * snap;
        crouch_front += 0.06f * L * draw;
    }
    if (s.winding) {
        // An enemy in reach: a crouch back, then the lunge, once every 1.2 s.
        wind_time_ = fract(wind_time_ / 1.2f + dt / 1.2f) * 1.2f;
        const float t = wind_time_ / 1.2f;
        const float load = t < 0.45f  ? ease(t / 0.45f)
                           : t < 0.6f ? 1 - ease((t - 0.45f) / 0.15f)
                                      : 0;
        const float lunge = t < 0.45f  ? 0
                            : t < 0.6f ? ease((t - 0.45f) / 0.15f)
                                       : 1 - ease((t - 0.6f) / 0.6f);
        crouch_front += 0.2f * L * load - 0.05f * L * lunge;
        crouch_back += 0.08f * L * load;
        head_shift += Vec3(0, -0.1f * L * load, -0.15f * L * load + 0.35f * L * lunge);
        head_pitch += 10 * load - 15 * lunge;
    } else {
        wind_time_ = 0;
    }
    const float yaw = s.dead ? 0 : head_turn(dt);
    // Wagging: quicker and wider while the animal moves, still when it is dead.
    wag_ += (s.dead ? 0 : moving ? 9.0f : 6.0f) * dt;
    if (s.dead) {
        fall_ += dt;
        if (!fallen_ && fall_ >= kLieStill) {
            fallen_ = true;
            on_fallen.invoke();
        }
    } else {
        fall_ = 0;
    }
    if (!build) {
        plant(s);
        return;
    }
    const Vec3 back_shift(0, -crouch_back, 0), front_shift(0, -crouch_front, 0);
    if (hips_ >= 0) out[static_cast<std::size_t>(hips_)] = at(Vec3(rest_[hips_][3]) + back_shift);
    if (chest_ >= 0)
        out[static_cast<std::size_t>(chest_)] = at(Vec3(rest_[chest_][3]) + front_shift);
    if (head_ >= 0) {
        const float nod = moving ? 3 * std::sin(4 * kPi * phase_) : 0;
        out[static_cast<std::size_t>(head_)] =
            at(Vec3(rest_[head_][3]) + front_shift + head_shift) * turn(yaw, Vec3(0, 1, 0)) *
            turn(head_pitch + nod + 8 * sit_blend_, Vec3(1, 0, 0));
    }
    if (tail1_ >= 0) {
        const float swing = s.dead ? 0 : (moving ? 22.0f : 30.0f) * std::sin(wag_);
        const float lift = -25 * sit_blend_ + 10 * run_blend_;
        const Mat4 t1 = at(Vec3(rest_[tail1_][3]) + back_shift) * turn(swing, Vec3(0, 1, 0)) *
                        turn(lift, Vec3(1, 0, 0));
        out[static_cast<std::size_t>(tail1_)] = t1;
        if (tail2_ >= 0)
            out[static_cast<std::size_t>(tail2_)] =
                t1 * at(Vec3(rest_[tail2_][3]) - Vec3(rest_[tail1_][3])) *
                turn(swing * 0.8f, Vec3(0, 1, 0));
    }
    pose_legs(s, front_shift, back_shift, out);

    if (s.dead) {
        // Falling onto its side, about the edge of its feet.
        const float k = ease(fall_ / kFallSeconds);
        const Vec3 pivot(width_, 0, 0);
        const Mat4 fall = at(pivot) * turn(-82 * k, Vec3(0, 0, 1)) * at(-pivot);
        for (Mat4& m : out) m = fall * m;
    }
}

// Which feet stand on the ground, by the gait alone (as pose_legs places them).
void AnimalPose::plant(const State& s) {
    const bool moving = s.speed > 0.05f && s.grounded && !s.dead && !s.sitting;
    const float stance = kWalkStance + (kRunStance - kWalkStance) * run_blend_;
    for (int i = 0; i < legs_count_; ++i) {
        Leg& leg = legs_[static_cast<std::size_t>(i)];
        const float offset = leg.offset + (kTrot[i] - kWalk[i]) * run_blend_;
        leg.planted = s.grounded && air_blend_ <= 0 && (!moving || fract(phase_ + offset) < stance);
    }
}

// Each leg's foot where the gait puts it, and the thigh and shin turned to reach it.
void AnimalPose::pose_legs(const State& s, Vec3 front_shift, Vec3 back_shift,
                           std::vector<Mat4>& out) {
    const float L = leg_length_;
    const bool moving = s.speed > 0.05f && s.grounded && !s.dead && !s.sitting;
    const float stance = kWalkStance + (kRunStance - kWalkStance) * run_blend_;
    const float cycle = (stride > 0 ? stride : kStride * L) * (1 + run_blend_);
    const float step = cycle * stance;  // how far the body passes over a planted foot
    const float lift = L * (0.16f + 0.12f * run_blend_);
    for (int i = 0; i < legs_count_; ++i) {
        Leg& leg = legs_[static_cast<std::size_t>(i)];
        const Vec3 shift = leg.front ? front_shift : back_shift;
        const Vec3 hip = leg.hip + shift;
        Vec3 foot = leg.foot;
        leg.planted = s.grounded;
        if (moving) {
            const float offset = leg.offset + (kTrot[i] - kWalk[i]) * run_blend_;
            const float t = fract(phase_ + offset);
            if (t < stance) {
                foot.z += step * (0.5f - t / stance);
            } else {
                const float u = (t - stance) / (1 - stance);
                foot.z += step * (u - 0.5f);
                foot.y += lift * std::sin(kPi * u);
                leg.planted = false;
            }
        }
        if (!leg.front && sit_blend_ > 0) foot.z += 0.35f * L * sit_blend_;  // hind feet under
        if (air_blend_ > 0) {
            // In the air: the feet drawn up, the front ones reaching forward.
            foot.y += 0.35f * L * air_blend_;
            foot.z += (leg.front ? 0.2f : -0.15f) * L * air_blend_;
            leg.planted = false;
        }
        // Two bones reaching from the hip to the foot, the knee bent the way it is at rest.
        const float a = glm::length(leg.knee - leg.hip), b = glm::length(leg.foot - leg.knee);
        const Vec2 rest_hf(leg.foot.z - leg.hip.z, leg.foot.y - leg.hip.y);
        const Vec2 rest_hk(leg.knee.z - leg.hip.z, leg.knee.y - leg.hip.y);
        const float bend = rest_hf.x * rest_hk.y - rest_hf.y * rest_hk.x >= 0 ? 1.0f : -1.0f;
        Vec2 d(foot.z - hip.z, foot.y - hip.y);
        float dist = glm::length(d);
        const float reach = (a + b) * 0.999f;
        if (dist > reach) {
            d *= reach / dist;
            dist = reach;
        }
        dist = std::max(dist, 0.2f * (a + b));
        const float cos_a = std::clamp((a * a + dist * dist - b * b) / (2 * a * dist), -1.0f, 1.0f);
        const float angle = std::atan2(d.y, d.x) + bend * std::acos(cos_a);
        const Vec3 knee(hip.x, hip.y + a * std::sin(angle), hip.z + a * std::cos(angle));
        const Vec3 reached(hip.x, hip.y + d.y, hip.z + d.x);
        out[static_cast<std::size_t>(leg.thigh)] = swung(hip, leg.thigh_pitch - angle);
        out[static_cast<std::size_t>(leg.shin)] =
            swung(knee, leg.shin_pitch - pitch_of(reached - knee));
    }
}

void AnimalPose::pose_bird(const State& s, float dt, std::vector<Mat4>& out) {
    // In flight the wings spread out from the shoulders and beat; at rest they lie folded along
    // the body, opened and shaken now and then.
    const bool flying = s.flying && !s.dead;
    air_blend_ = approach(air_blend_, flying ? 1.0f : 0.0f, 6, dt);
    const float stretch = std::sin(time_ * 0.9f) > 0.96f ? 1.0f : 0.0f;
    wings_open_ = approach(wings_open_, stretch, 8, dt);
    const float open = std::max(air_blend_, wings_open_ * 0.8f);
    flap_ += dt * 2 * kPi * (flying ? 3.2f : 4.0f);
    const float spread = 80 * open;
    const float angle =
        (45 * air_blend_ + 25 * wings_open_ * (1 - air_blend_)) * std::sin(flap_) + 10 * air_blend_;
    const float breathe = 0.01f * std::sin(time_ * 2.0f);
    const Vec3 lift(0, breathe, 0);
    if (hips_ >= 0) out[static_cast<std::size_t>(hips_)] = at(Vec3(rest_[hips_][3]) + lift);
    if (chest_ >= 0) out[static_cast<std::size_t>(chest_)] = at(Vec3(rest_[chest_][3]) + lift);
    if (head_ >= 0)
        out[static_cast<std::size_t>(head_)] =
            at(Vec3(rest_[head_][3]) + lift) * turn(s.dead ? 0 : head_turn(dt), Vec3(0, 1, 0));
    if (wing_l_ >= 0)
        out[static_cast<std::size_t>(wing_l_)] = at(Vec3(rest_[wing_l_][3]) + lift) *
                                                 turn(-angle, Vec3(0, 0, 1)) *
                                                 turn(spread, Vec3(0, 1, 0));
    if (wing_r_ >= 0)
        out[static_cast<std::size_t>(wing_r_)] = at(Vec3(rest_[wing_r_][3]) + lift) *
                                                 turn(angle, Vec3(0, 0, 1)) *
                                                 turn(-spread, Vec3(0, 1, 0));
    if (tail1_ >= 0)
        out[static_cast<std::size_t>(tail1_)] =
            at(Vec3(rest_[tail1_][3]) + lift) *
            turn(-8 * std::sin(flap_) * air_blend_, Vec3(1, 0, 0));
    for (int i = 0; i < legs_count_; ++i) {
        Leg& leg = legs_[static_cast<std::size_t>(i)];
        leg.planted = !flying;
        // Tucked back under the tail in flight.
        out[static_cast<std::size_t>(leg.thigh)] =
            at(leg.hip + lift) * turn(70 * air_blend_, Vec3(1, 0, 0));
        out[static_cast<std::size_t>(leg.shin)] =
            out[static_cast<std::size_t>(leg.thigh)] * at(leg.knee - leg.hip);
    }
}

Vec3 AnimalPose::foot(int leg) {
    SkinnedMeshRenderer* r = body.get();
    if (!r || leg < 0 || leg >= legs_count_ || !skeleton_) return transform().position();
    if (!posed_) {
        pose(last_state_, 0, true);  // the matrices for the state as it stands
        posed_ = true;
    }
    const Leg& l = legs_[static_cast<std::size_t>(leg)];
    const auto shin = static_cast<std::size_t>(l.shin);
    Mat4 skin(1);
    if (r->pose.size() == skeleton_->bones.size())
        skin = r->pose[shin] * skeleton_->inverse_bind[shin];
    return Vec3(r->transform().local_to_world() * skin * Vec4(l.foot, 1));
}

bool AnimalPose::planted(int leg) const {
    return leg >= 0 && leg < legs_count_ && legs_[static_cast<std::size_t>(leg)].planted;
}

void AnimalPose::reflect(TypeBuilder<AnimalPose>& t) {
    t.field("body", &AnimalPose::body)
        .field("controller", &AnimalPose::controller)
        .field("look_at", &AnimalPose::look_at)
        .field("look_at_markers", &AnimalPose::look_at_markers)
        .field("look_range", &AnimalPose::look_range)
        .field("stride", &AnimalPose::stride)
        .field("on_fallen", &AnimalPose::on_fallen)
        .op("set_look_at", &AnimalPose::set_look_at);
}

}  // namespace pt
