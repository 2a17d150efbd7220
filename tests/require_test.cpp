// References the scene must have set: require hands back the target, or ends the call with a
// scene fault that names the field, wherever the reference lives.
#include <gmock/gmock.h>

#include "platform/handle.h"
#include "platform/object.h"
#include "test_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Holds the references the reader follows.
class RequireHolder : public pt::Behaviour {
  public:
    pt::Ref<pt::GameObject> target;
    // Set in awake, so it points to the holder awoken last. Once that holder is destroyed the
    // reference reads as empty, which the case without a holder relies on, since the case before
    // it made one.
    static inline pt::Ref<RequireHolder> instance;
    void awake() override { instance = this; }
    static void reflect(pt::TypeBuilder<RequireHolder>& t) {
        t.field("target", &RequireHolder::target);
    }
};
OWN_COMPONENT(RequireHolder)

// Follows the holder's reference, by way of the holder's static instance.
class RequireReader : public pt::Behaviour {
  public:
    pt::Ref<pt::GameObject> own;
    std::vector<std::string> seen;
    // Follows three references in a fixed order and notes a name after the first and the last. A
    // failing require leaves update at once, so the length of seen tells how far the call came.
    void update() override {
        seen.push_back(pt::require(own).name());
        // The static instance is not among the fields that reflect registers, so the name the
        // fault prints is passed in here.
        RequireHolder& holder = pt::require(RequireHolder::instance, "RequireHolder.instance");
        seen.push_back(pt::require(holder.target).name());
    }
    static void reflect(pt::TypeBuilder<RequireReader>& t) { t.field("own", &RequireReader::own); }
};
OWN_COMPONENT(RequireReader)

class RequireTest : public pt::testing::EngineTest {
  protected:
    RequireReader& reader() { return *object("Reader").add_component<RequireReader>(); }
};

TEST_F(RequireTest, LiveReferencesGiveTheirTargets) {
    RequireReader& r = reader();
    r.own = object("Bowl");
    object("Holder").add_component<RequireHolder>()->target = object("Ball");
    frames(1);
    EXPECT_THAT(r.seen, ElementsAre("Bowl", "Ball"));
}

TEST_F(RequireTest, AnEmptyReferenceIsAFaultNamingItsFieldWhereverItLives) {
    struct Case {
        const char* name;
        bool own, holder, target;
        const char* field;
    };
    const Case cases[] = {
        {"the reader's own field", false, true, true, "component RequireReader, field own,"},
        {"a static instance, named", true, false, true, "field RequireHolder.instance,"},
        {"another component's field", true, true, false, "field RequireHolder.target,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_error(c.field);
        // Drops what earlier cases logged, since exactly one line is expected from the coming
        // frame.
        pt::log::clear();
        RequireReader& r = reader();
        if (c.own) r.own = object("Bowl");
        if (c.holder) {
            auto* h = object("Holder").add_component<RequireHolder>();
            if (c.target) h->target = object("Ball");
        }
        frames(1);
        ASSERT_EQ(pt::log::lines().size(), 1u);
        EXPECT_THAT(pt::log::lines()[0].text,
                    HasSubstr(std::string(c.field) +
                              " during frame: required reference is empty or destroyed"));
        // Without own the first require fails and nothing is noted; in the other two cases "Bowl"
        // is noted before a later require fails.
        EXPECT_EQ(r.seen.size(), c.own ? 1u : 0u) << "the call ends at the fault";
        // A reader left alive would fault again in the next case's frame and add a second line to
        // the log.
        destroy(r.game_object());
        if (RequireHolder* h = RequireHolder::instance.get()) destroy(h->game_object());
        frames(1);
    }
}

}  // namespace
