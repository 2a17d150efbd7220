// The collecting tasks: items delivered to drop points (CookiesCounter, Cookiestrigger) and
// rings passed by the dog (RingCounter, ringCollectable), on small scenes with real volumes.
#include <gmock/gmock.h>

#include "gameplay_fixture.h"
#include "level_flow/world/CookiesCounter.h"
#include "level_flow/world/RingCounter.h"
#include "level_flow/world/ringCollectable.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/pickup.h"
#include "platform/render.h"
#include "platform/ui.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace pt;
using pt::testing::probe_call_text;

namespace {

class CollectiblesTest : public pt::testing::GameplayTest {
  protected:
    // A counter of `total` items with its pile, a drop point at the origin and `items` loose
    // items tagged `tag`, each far away on its own spot.
    static std::string delivery(int total, int items, const std::string& tag = "Keys",
                                const std::string& extra_fields = "") {
        // The first two lists put a comma only between their elements, while each loose item
        // starts with one because it follows the drop point in the scene. Item i lies at (20 + 5i,
        // 0, 40), so Item1 is at (25, 0, 40), well outside the drop volume, which reaches 1 unit
        // from the origin on each axis.
        std::string cookies, pile, loose;
        for (int i = 0; i < total; ++i) {
            cookies += (i ? ", " : "") + std::string("\"Pile/C") + std::to_string(i) + "\"";
            pile += (i ? ", " : "") + std::string(R"({"name": "C)") + std::to_string(i) +
                    R"(", "active": false})";
        }
        for (int i = 0; i < items; ++i)
            loose += R"(, {"name": "Item)" + std::to_string(i) + R"(", "tag": ")" + tag +
                     R"(", "position": [)" + std::to_string(20 + 5 * i) +
                     R"(, 0, 40], "components": [
                       {"type": "SphereCollider", "fields": {"radius": 0.3}}]})";
        // extra_fields is added straight after the trigger's last field, so it has to start with a
        // comma, as in the btn case. The trigger names "Box" as its tag, while the default items
        // carry "Keys", so the two kinds can be tested by changing one argument.
        return R"({"name": "Count", "components": [{"type": "Text"}]},
          {"name": "Pile", "children": [)" +
               pile + R"(]},
          {"name": "Counter", "components": [{"type": "CookiesCounter", "fields": {
            "Cookies": [)" +
               cookies + R"(], "CookiesText": "Count"}}]},
          {"name": "Buttons", "children": [{"name": "Pick"}, {"name": "Drop", "active": false}]},
          {"name": "DropPoint", "components": [
            {"type": "BoxCollider", "fields": {"size": [2, 2, 2], "is_trigger": true}},
            {"type": "AudioSource", "fields": {"clip": "Ding", "play_on_awake": false}},
            {"type": "Cookiestrigger", "fields": {"pickButton": "Buttons/Pick",
              "dropButton": "Buttons/Drop", "tagg": "Box",
              "eventTrigger": [)" +
               probe_call_text("boxed") + "]" + extra_fields + "}}]}" + loose;
    }
    // Puts the item in the middle of the drop volume. The callers check counter and text on the
    // next line, so they rely on the trigger having fired by the time move returns.
    void deliver(int item) { move("Item" + std::to_string(item), {0, 0, 0}); }
    static std::string text() { return component_at<Text>("Count").text; }
    // Returns the visible pile indices in rising order, so a test can check which pieces are shown
    // as well as how many.
    static std::vector<int> shown_pile(int total) {
        std::vector<int> shown;
        for (int i = 0; i < total; ++i)
            if (active("Pile/C" + std::to_string(i))) shown.push_back(i);
        return shown;
    }
};

TEST_F(CollectiblesTest, ItemCounterLabelsByLevelShowsThePileAndCompletesAtTheLastItem) {
    struct Case {
        int level;
        std::string first, label;
        bool pile;
    };
    // The first text and the later ones are separate columns because they differ at level 9,
    // "Item: " against "item: ". That level is also the one here whose pile stays hidden.
    const std::vector<Case> cases = {
        {5, "Trash: 0/4", "Trash: ", true},
        {9, "Item: 0/4", "item: ", false},
        {0, "Cookies: 0/4", "Cookies: ", true},
        {4, "Cookies: 0/4", "Cookies: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // The log is counted per case further down, so lines left from the previous level have to
        // go.
        log::clear();
        load_with(delivery(4, 4), c.level);
        // 1.9 s and then 0.2 s more bracket the 2 second delay, so a text that comes early or late
        // is caught.
        seconds(1.9);
        EXPECT_EQ(text(), "") << "the first text comes 2 s after the counter's first frame";
        seconds(0.2);
        EXPECT_EQ(text(), c.first);

        for (int i = 0; i < 4; ++i) {
            // Checked before each delivery, the last one included, so completing after three of
            // four items fails here.
            EXPECT_FALSE(completed()) << "before item " << i;
            deliver(i);
            EXPECT_FALSE(active("Item" + std::to_string(i))) << "a delivered item disappears";
            EXPECT_EQ(text(), c.label + std::to_string(i + 1) + "/4");
            EXPECT_EQ(shown_pile(4).size(), c.pile ? static_cast<std::size_t>(i + 1) : 0u);
        }
        EXPECT_TRUE(completed());
        EXPECT_EQ(component_at<CookiesCounter>("Counter").counter, 4);
        EXPECT_TRUE(component_at<AudioSource>("DropPoint").is_playing());
        // At level 9 the four deliveries log four lines, three of one kind and one of the other.
        // The other levels log neither.
        EXPECT_EQ(log::count("level 9 working check"), c.level == 9 ? 3u : 0u);
        EXPECT_EQ(log::count("level 10 working check"), c.level == 9 ? 1u : 0u);
        EXPECT_THAT(labels(), IsEmpty()) << "\"Keys\" items do not invoke the event hook";
    }
}

TEST_F(CollectiblesTest, DeliveryAfterTheLastItemCountsWithoutShowingAnythingOrFaulting) {
    // Three items for a pile of two. The third has no pile object to show, so the count goes on to
    // 3/2 while the visible pieces stay at 0 and 1.
    load_with(delivery(2, 3));
    for (int i = 0; i < 3; ++i) deliver(i);
    EXPECT_EQ(text(), "Cookies: 3/2");
    EXPECT_THAT(shown_pile(2), ElementsAre(0, 1));
    EXPECT_FALSE(active("Item2"));
    EXPECT_EQ(repeated_completions(), 1u) << "the extra item reports completion again";
    EXPECT_EQ(errors_mentioning("CookiesCounter"), 0u);
}

TEST_F(CollectiblesTest, ItemDeliveredBeforeTheFirstTextIsNotWipedOffTheDisplay) {
    load_with(delivery(4, 2), 5);
    // Delivered before the 2 seconds are up, so the delivery writes the text first. The delayed
    // text must then use the current count, as a fixed 0 would turn "1/4" back into "0/4".
    deliver(0);
    EXPECT_EQ(text(), "Trash: 1/4");
    seconds(2.1);
    EXPECT_EQ(text(), "Trash: 1/4") << "the first text writes the count as it stands";
    deliver(1);
    EXPECT_EQ(text(), "Trash: 2/4");
}

TEST_F(CollectiblesTest, SecondKindLosesItsColliderAndInvokesTheHookOtherTagsPassThrough) {
    load_with(delivery(3, 1, "Box") +
              R"(, {"name": "Stray", "position": [50, 0, 40], "components": [
           {"type": "SphereCollider", "fields": {"radius": 0.3}}]})");
    // The drop button starts hidden in the scene. Showing it first gives the later check that it
    // is hidden something to prove.
    obj("Buttons/Drop").set_active(true);
    // Both of these really enter the volume and stay there, so the count of 0 comes from their
    // tags and not from a missed contact.
    move("Stray", {0, 0, 0});
    move("Dog", {0, 0, 0});
    EXPECT_EQ(component_at<CookiesCounter>("Counter").counter, 0) << "an untagged item or the dog";

    deliver(0);
    EXPECT_EQ(component_at<CookiesCounter>("Counter").counter, 1);
    // The collider is checked apart from the object, because hiding an object does not by itself
    // clear its collider's own enabled flag.
    EXPECT_FALSE(component_at<Collider>("Item0").enabled());
    EXPECT_FALSE(active("Item0"));
    EXPECT_FALSE(active("Buttons/Pick"));
    EXPECT_FALSE(active("Buttons/Drop"));
    EXPECT_EQ(log::count("box1"), 1u);
    EXPECT_THAT(labels(), ElementsAre("boxed"));
}

TEST_F(CollectiblesTest, KeyCarriedInLetsTheDogDropItOnlyWhenTheDropButtonIsShown) {
    const std::string dog_pickup = R"({"type": "PickUp", "fields": {"reach": 1.5,
        "pick_button": "Buttons/Pick", "drop_button": "Buttons/Drop"}})";
    // The btn field points the trigger at the dog, whose pickup uses the same two buttons as the
    // drop point. That shared drop button is what links the two components in this test.
    load_with(delivery(2, 2, "Keys", R"(, "btn": "Dog")") + R"(,
         {"name": "Far", "position": [-40, 0, 0]})",
              0, dog_pickup);
    // Only Item0 can be picked up. Item1 is left as it is and later arrives without being carried.
    obj("Item0").add_component<Pickable>();
    // The dog walks up to the key, picks it up and carries it to the drop point.
    move("Dog", {20, 0, 40});
    EXPECT_TRUE(active("Buttons/Pick"));
    component_at<PickUp>("Dog").toggle();
    EXPECT_EQ(component_at<PickUp>("Dog").held(), &obj("Dog/Item0"))
        << "carried in the dog's mouth";
    EXPECT_TRUE(active("Buttons/Drop"));
    // The drop volume ends at x = -1, so the dog's own position stays 0.2 outside it. The count of
    // 1 shows that the key it carries is what gets delivered.
    move("Dog", {-1.2f, 0, 0});
    EXPECT_EQ(component_at<CookiesCounter>("Counter").counter, 1);
    EXPECT_FALSE(component_at<PickUp>("Dog").holding())
        << "the drop button was shown: the dog lets go";
    EXPECT_FALSE(active("Item0"));
    EXPECT_FALSE(active("Buttons/Drop"));

    // A key that arrives on its own, with the drop button hidden, asks nothing of the dog.
    move("Dog", {-40, 0, 0});
    // The dog is moved far away first and holds nothing, so this delivery has to count without any
    // drop taking place.
    deliver(1);
    EXPECT_EQ(component_at<CookiesCounter>("Counter").counter, 2);
    EXPECT_TRUE(completed());
    EXPECT_EQ(errors_mentioning("Scene fault"), 0u);
}

TEST_F(CollectiblesTest, RingsCountOnceOnlyForTheDogAndTheLastOneCompletesTheLevel) {
    std::string rings, list;
    for (int i = 0; i < 4; ++i) {  // the fourth ring is not in the counter's list
        const std::string n = std::to_string(i);
        // Only the first three rings go into the list, so the total is 3 although four rings can
        // be passed.
        if (i < 3) list += std::string(i ? ", " : "") + "\"Ring" + n + "\"";
        // Rings stand 10 units apart with volumes reaching 1 unit to each side, so Ring1 covers x
        // from 9 to 11 and one move of the dog touches a single ring.
        rings += R"(, {"name": "Ring)" + n + R"(", "position": [)" + std::to_string(10 * i) +
                 R"(, 0, 0], "components": [
            {"type": "BoxCollider", "fields": {"size": [2, 2, 2], "is_trigger": true}},
            {"type": "Renderer"},
            {"type": "AudioSource", "fields": {"clip": "Ding", "play_on_awake": false}},
            {"type": "ringCollectable", "fields": {"blast": "template:Spark",
              "onTriger": [)" +
                 probe_call_text("ring " + n) + R"(]}}],
            "children": [{"name": "Mesh", "components": [{"type": "Renderer"}]}]})";
    }
    load_with(R"({"name": "Count", "components": [{"type": "Text"}]},
            {"name": "Counter", "components": [{"type": "RingCounter", "fields": {
              "rings": [)" +
              list + R"(], "countText": "Count"}}]},
            {"name": "Cat", "tag": "Animal", "position": [0, 0, 50], "components": [
              {"type": "SphereCollider", "fields": {"radius": 0.3}}]})" +
              rings);
    // Collects the positions of all root objects named "Spark". One comparison then shows both how
    // many effects appeared and where.
    auto sparks = [&] {
        std::vector<Vec3> at;
        for (GameObject* root : engine_.world().active_scene()->roots)
            if (root->name() == "Spark") at.push_back(root->transform().position());
        return at;
    };
    EXPECT_EQ(component_at<Text>("Count").text, "Count: 0/3");

    // The cat has a collider and a tag of its own, so it is turned away for not being the dog and
    // not for lack of contact.
    move("Cat", {0, 0, 0});
    EXPECT_EQ(component_at<Text>("Count").text, "Count: 0/3") << "only the dog passes a ring";
    EXPECT_TRUE(component_at<Renderer>("Ring0").enabled());

    move("Dog", {0, 0, 0});
    // Stepping out to z = 5 leaves the volume, so the next move is a real second entry. Simply
    // staying inside would not test that.
    move("Dog", {0, 0, 5});
    move("Dog", {0, 0, 0});
    EXPECT_EQ(component_at<Text>("Count").text, "Count: 1/3") << "a ring counts once";
    EXPECT_FALSE(component_at<Renderer>("Ring0").enabled());
    // The ring's visible mesh may sit on a child, so the child's renderer has to go dark along
    // with the ring's own.
    EXPECT_FALSE(component_at<Renderer>("Ring0/Mesh").enabled());
    EXPECT_FALSE(component_at<Collider>("Ring0").enabled());
    EXPECT_TRUE(component_at<AudioSource>("Ring0").is_playing());
    EXPECT_THAT(sparks(), ElementsAre(Vec3(0, 0, 0)));
    EXPECT_THAT(labels(), ElementsAre("ring 0"));

    move("Dog", {10, 0, 0});
    // Two of three rings have been passed here, so completion must still be open.
    EXPECT_FALSE(completed());
    move("Dog", {20, 0, 0});
    EXPECT_EQ(component_at<Text>("Count").text, "Count: 3/3");
    EXPECT_TRUE(completed());

    // A ring passed before the result shows counts on and reports completion again.
    move("Dog", {30, 0, 0});
    EXPECT_EQ(component_at<Text>("Count").text, "Count: 4/3");
    // The total stays at the length of the list, while the count includes the unlisted ring, which
    // gives 4/3.
    EXPECT_EQ(repeated_completions(), 1u);

    // The wait starts after the last ring, and Ring0 was passed before that, so its 3 seconds are
    // certainly over.
    seconds(3.1);
    EXPECT_FALSE(component_at<ringCollectable>("Ring0").enabled())
        << "retired 3 s after it was passed";
    EXPECT_TRUE(obj("Ring0").active_self()) << "its hidden object stays";
    EXPECT_TRUE(active("Canvas/Complete")) << "the level's result";
}

}  // namespace
