#include "game/ui/CanvasPoint.h"

#include <cmath>

#include "platform/transform.h"
#include "platform/ui.h"

namespace {

// A length or position along the canvas: f times the canvas's size plus o units. Every step of
// the layout is linear in the canvas's size, so it stays of this form all the way down.
struct Lin {
    pt::Vec2 f{0, 0};
    pt::Vec2 o{0, 0};
};
Lin operator+(Lin a, Lin b) {
    return {a.f + b.f, a.o + b.o};
}
Lin operator-(Lin a, Lin b) {
    return {a.f - b.f, a.o - b.o};
}
Lin operator*(Lin a, pt::Vec2 k) {
    return {a.f * k, a.o * k};
}
Lin Units(pt::Vec2 o) {
    return {{0, 0}, o};
}

// What an element hands its children: its rectangle in its own frame, and that frame's mapping
// onto the canvas (a scale about each element's pivot, as the window draws it).
struct Frame {
    Lin min;
    Lin max{{1, 1}, {0, 0}};
    pt::Vec2 scale{1, 1};
    Lin offset;
    Lin Apply(Lin p) const { return p * scale + offset; }
};

// The canvas's frame handed down to `element`'s children, and where its pivot lies in its
// parent's frame.
Frame Step(const Frame& parent, const pt::GameObject& element, Lin& pivot_at) {
    Frame out = parent;
    pivot_at = (parent.min + parent.max) * pt::Vec2(0.5f);
    if (const auto* rt = element.get_component<pt::RectTransform>()) {
        const Lin size = parent.max - parent.min;
        const Lin a0 = parent.min + size * rt->anchor_min;
        const Lin a1 = parent.min + size * rt->anchor_max;
        const Lin own = (a1 - a0) + Units(rt->size_delta);
        pivot_at = a0 + (a1 - a0) * rt->pivot + Units(rt->anchored_position);
        out.min = pivot_at - own * rt->pivot;
        out.max = pivot_at + own * (pt::Vec2(1) - rt->pivot);
    }
    const pt::Vec3 s = element.transform().local_scale();
    out.scale = parent.scale * pt::Vec2(s.x, s.y);
    out.offset = parent.Apply(pivot_at) - pivot_at * out.scale;
    return out;
}

constexpr int kMostDepth = 64;

// The chain from the canvas's object (exclusive) down to `element` (inclusive), root first, and
// the canvas's object; nullptr when there is no canvas above or the chain is deeper than any
// interface.
const pt::GameObject* Chain(const pt::GameObject& element,
                            const pt::GameObject* (&chain)[kMostDepth], int& depth) {
    const pt::GameObject* below[kMostDepth];
    int n = 0;
    const pt::GameObject* root = nullptr;
    int rootAt = 0;
    for (const pt::Transform* t = &element.transform(); t; t = t->parent()) {
        if (n == kMostDepth) return nullptr;
        below[n++] = &t->game_object();
        if (t->game_object().get_component<pt::Canvas>()) {
            root = &t->game_object();
            rootAt = n - 1;
        }
    }
    if (!root) return nullptr;
    depth = 0;
    for (int i = rootAt - 1; i >= 0; --i) chain[depth++] = below[i];
    return root;
}

// The frame `element` is laid out in (its parent's), and where its pivot lies in it.
const pt::GameObject* Resolve(const pt::GameObject& element, Frame& frame, Lin& pivot_at) {
    const pt::GameObject* chain[kMostDepth];
    int depth = 0;
    const pt::GameObject* root = Chain(element, chain, depth);
    if (!root) return nullptr;
    frame = Frame{};
    pivot_at = (frame.min + frame.max) * pt::Vec2(0.5f);  // the canvas itself: its middle
    for (int i = 0; i < depth; ++i) {
        Lin at;
        Frame next = Step(frame, *chain[i], at);
        pivot_at = at;
        if (i + 1 < depth) frame = next;
    }
    return root;
}

}  // namespace

const pt::GameObject* CanvasPoint::Of(const pt::GameObject& element, CanvasPoint& out) {
    Frame frame;
    Lin pivot_at;
    const pt::GameObject* root = Resolve(element, frame, pivot_at);
    if (!root) return nullptr;
    const Lin drawn = &element == root ? pivot_at : frame.Apply(pivot_at);
    out = CanvasPoint{drawn.f, drawn.o};
    return root;
}

bool CanvasPoint::Place(pt::GameObject& element, const CanvasPoint& at) {
    auto* rt = element.get_component<pt::RectTransform>();
    if (!rt) return false;
    Frame parent;
    Lin unused;
    const pt::GameObject* root = Resolve(element, parent, unused);
    if (!root || root == &element) return false;
    // Solve parent.Apply(min + size * anchor + position) = at, the canvas's share and the units
    // apart: the share fixes the anchor, the units the position.
    const Lin size = parent.max - parent.min;
    constexpr float tiny = 1e-6f;
    for (int axis = 0; axis < 2; ++axis)
        if (std::abs(size.f[axis]) < tiny || std::abs(parent.scale[axis]) < tiny) return false;
    const pt::Vec2 anchor =
        ((at.fraction - parent.offset.f) / parent.scale - parent.min.f) / size.f;
    const pt::Vec2 position =
        (at.offset - parent.offset.o) / parent.scale - parent.min.o - size.o * anchor;
    rt->anchor_min = anchor;
    rt->anchor_max = anchor;
    rt->anchored_position = position;
    return true;
}
