// The "video" of the ad stand-in: interface state like any scene's, kept with the persistent
// objects so that a scene change does not cut the video short.
#include <cmath>
#include <string>

#include "engine/ad_service.h"
#include "engine/engine.h"
#include "platform/time.h"

namespace pt::engine {
namespace {

// Over every scene's interface: canvases of a higher sort order draw later.
constexpr int kPanelSortOrder = 1000;

GameObject& element(World& w, GameObject& parent, const char* name, Vec2 anchor_min,
                    Vec2 anchor_max, Vec2 position, Vec2 size) {
    GameObject& o = w.create_object(name, w.persistent(), &parent.transform());
    auto& rect = static_cast<RectTransform&>(w.add_component(o, type_of<RectTransform>()));
    rect.anchor_min = anchor_min;
    rect.anchor_max = anchor_max;
    rect.anchored_position = position;
    rect.size_delta = size;
    return o;
}

template <class T>
T& add(World& w, GameObject& o) {
    return static_cast<T&>(w.add_component(o, type_of<T>()));
}

Text& label(World& w, GameObject& o, std::string text, Color color) {
    Text& t = add<Text>(w, o);
    t.text = std::move(text);
    t.color = color;
    return t;
}

}  // namespace

void AdVideoPanel::reflect(TypeBuilder<AdVideoPanel>& t) {
    t.field("seconds_left", &AdVideoPanel::seconds_left)
        .field("countdown", &AdVideoPanel::countdown)
        .op("close", &AdVideoPanel::close);
}

GameObject& AdVideoPanel::open(float seconds, std::int64_t frame) {
    World& w = current_world();
    GameObject& root = w.create_object(object_name, w.persistent());
    Canvas& canvas = add<Canvas>(w, root);
    canvas.sort_order = kPanelSortOrder;
    canvas.screen_match_mode = ScreenMatchMode::shorter_side;  // its title fits a tall screen too

    // A dark screen over everything: it also takes every click that misses the close button.
    GameObject& screen = element(w, root, "Screen", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    add<Image>(w, screen).color = Color{0.05f, 0.05f, 0.08f, 0.96f};
    label(w, element(w, root, "Title", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 140}, {640, 90}),
          "Rewarded video", Color::white());
    Text& countdown =
        label(w, element(w, root, "Countdown", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -20}, {400, 200}),
              "", Color{1, 0.8f, 0.2f, 1});

    GameObject& close = element(w, root, "Close", {1, 1}, {1, 1}, {-70, -70}, {96, 96});
    add<Image>(w, close).color = Color{0.35f, 0.35f, 0.4f, 1};
    Button& button = add<Button>(w, close);
    const TypeInfo& type = type_of<AdVideoPanel>();
    button.on_click.add(BoundCall{Ref<GameObject>(root), &type, type.find_op("close"), {}});
    label(w, element(w, close, "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0}), "X", Color::white());

    AdVideoPanel& panel = add<AdVideoPanel>(w, root);
    panel.length_ = seconds;
    panel.seconds_left = seconds;
    panel.countdown = &countdown;
    panel.opened_frame_ = frame;
    panel.show_seconds();
    w.activate_new(root);
    return root;
}

void AdVideoPanel::update() {
    // The frame that opened the video does not count towards it.
    if (ended_ || time::frame_count() == opened_frame_) return;
    elapsed_ += time::unscaled_delta();
    // A little slack, so that five seconds of 1/60 s frames are three hundred frames.
    const bool over = elapsed_ + 1e-6 >= length_;
    seconds_left = over ? 0.0f : static_cast<float>(length_ - elapsed_);
    show_seconds();
    if (over) end(true);
}

void AdVideoPanel::close() {
    if (!ended_) end(false);
}

void AdVideoPanel::on_destroy() {
    // Taken down by something else than its own end: the video is over, unpaid.
    if (ended_) return;
    ended_ = true;
    Engine::current().ads().finish_showing(game_object(), false);
}

void AdVideoPanel::end(bool watched) {
    ended_ = true;
    destroy(game_object());
    Engine::current().ads().finish_showing(game_object(), watched);
}

void AdVideoPanel::show_seconds() {
    const int whole = static_cast<int>(std::ceil(seconds_left));
    if (whole == shown_ || !countdown) return;
    shown_ = whole;
    countdown->text = std::to_string(whole);
}

}  // namespace pt::engine
