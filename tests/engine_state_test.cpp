// Everything a running game keeps belongs to its engine: with no engine a platform call is an
// error line and a default, an engine without a store keeps nothing and opens no file, and
// nothing one engine changes is seen by the next, nor by an engine it runs inside.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio_backend.h"
#include "engine/device_backend.h"
#include "engine/engine.h"
#include "engine/log_tap.h"
#include "platform/audio.h"
#include "platform/daily_rewards.h"
#include "platform/device.h"
#include "platform/event_hook.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/time.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Points $HOME and $XDG_DATA_HOME at a temporary folder while it lives, so a test can see
// whether anything reached for the player's settings.
class DataHome {
  public:
    // Both old values are saved in the initialisers, before the body overwrites the variables.
    DataHome() : home_(save("HOME")), data_(save("XDG_DATA_HOME")) {
        setenv("HOME", dir_.path().c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_.path() / "data").c_str(), 1);
    }
    ~DataHome() {
        restore("HOME", home_);
        restore("XDG_DATA_HOME", data_);
    }
    // Whatever appeared in the folder.
    std::vector<std::string> contents() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
            out.push_back(fs::relative(e.path(), dir_.path()).string());
        return out;
    }

  private:
    struct Saved {
        // Keeps an unset variable apart from one set to an empty string, so each can be restored
        // as it was.
        bool set;
        std::string value;
    };
    static Saved save(const char* name) {
        const char* v = std::getenv(name);
        return {v != nullptr, v ? v : ""};
    }
    static void restore(const char* name, const Saved& s) {
        s.set ? setenv(name, s.value.c_str(), 1) : unsetenv(name);
    }
    // Declared first, so the folder exists before the constructor body uses its path and is
    // removed only after the destructor body has restored the variables.
    pt::testing::TempDir dir_;
    Saved home_, data_;
};

TEST(NoEngine, EveryCallIsAnErrorLineAndADefaultAndNoFileIsOpened) {
    const DataHome home;
    // An engine left alive by another test would answer the calls below and make the test
    // pointless.
    ASSERT_FALSE(pt::engine::Engine::has_current());
    // One row per platform call. run turns the result into text so that different return types fit
    // one table; calls that return nothing use the comma operator to yield an empty string.
    struct Call {
        const char* name;
        std::function<std::string()> run;
        std::string answer;
    };
    // The defaults are not all zero: get_int returns the caller's own 7, range(3, 9) its lower
    // bound 3, and the time scale and the volume are 1.
    const Call calls[] = {
        {"prefs::set_int", [] { return pt::prefs::set_int("Coins", 5), std::string(); }, ""},
        {"prefs::get_int", [] { return std::to_string(pt::prefs::get_int("Coins", 7)); }, "7"},
        {"prefs::has_key", [] { return std::to_string(pt::prefs::has_key("Coins")); }, "0"},
        {"time::scale", [] { return std::to_string(pt::time::scale()); }, "1.000000"},
        {"time::set_scale", [] { return pt::time::set_scale(0.5f), std::string(); }, ""},
        {"time::since_start", [] { return std::to_string(pt::time::since_start()); }, "0.000000"},
        {"random::value", [] { return std::to_string(pt::random::value()); }, "0.000000"},
        {"random::range", [] { return std::to_string(pt::random::range(3, 9)); }, "3"},
        {"audio::set_listener_volume",
         [] { return pt::audio::set_listener_volume(0.25f), std::string(); }, ""},
        {"audio::listener_volume", [] { return std::to_string(pt::audio::listener_volume()); },
         "1.000000"},
        {"device::quit", [] { return pt::device::quit(), std::string(); }, ""},
        {"device::quit_requested", [] { return std::to_string(pt::device::quit_requested()); },
         "0"},
        {"device::set_system_memory_mb",
         [] { return pt::device::set_system_memory_mb(1), std::string(); }, ""},
        {"device::open_url",
         [] { return std::to_string(pt::device::open_url("https://example.com")); }, "0"},
        {"find_object", [] { return std::to_string(pt::find_object("Dog") == nullptr); }, "1"},
        {"a handle",
         [] {
             // The id is made up by hand, as no object can be created without an engine; the
             // handle must read empty.
             return std::to_string(!pt::detail::ref_from_id<pt::GameObject>({1, 1}));
         },
         "1"},
        {"input::key_down", [] { return std::to_string(pt::input::back_key_down()); }, "0"},
        {"Camera::main", [] { return std::to_string(pt::Camera::main() == nullptr); }, "1"},
        {"render::sky_material",
         [] { return std::to_string(pt::render::sky_material() == nullptr); }, "1"},
        {"find_asset",
         [] { return std::to_string(pt::find_asset<pt::Material>("Sky") == nullptr); }, "1"},
        {"DailyRewards::set_today", [] { return pt::DailyRewards::set_today(3), std::string(); },
         ""},
        {"EventHook::invoke", [] { return pt::EventHook().invoke(), std::string(); }, ""},
        {"use_store", [] { return pt::engine::use_store(nullptr), std::string(); }, ""},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        // A new tap for each call, so lines[0] is this call's first error and not one left from
        // the row before.
        const pt::engine::ErrorTap tap;
        EXPECT_EQ(c.run(), c.answer);
        ASSERT_FALSE(tap.lines.empty());
        EXPECT_THAT(tap.lines[0], HasSubstr("No engine is running"));
        // A write that is lost says so as well.
        EXPECT_THAT(tap.lines, Each(AnyOf(HasSubstr("No engine is running"),
                                          HasSubstr("cannot write \"Coins\""))));
    }
    EXPECT_NE(pt::DailyRewards::today(), 3) << "the chosen day went nowhere";

    // Engine code that needs a world is refused outright.
    const pt::engine::ErrorTap tap;
    // Unlike the platform calls above, this one throws, besides writing its single error line.
    EXPECT_THROW(pt::engine::Engine::current(), pt::engine::NoEngine);
    EXPECT_EQ(tap.lines.size(), 1u);
    EXPECT_THAT(home.contents(), IsEmpty()) << "the player's settings were never opened";
}

// Three store calls leave two lines: the reason there is no store, given once, and the lost write.
// The reads add nothing and simply return their fallbacks, 7 and not the 5 just set, and false.
TEST(EngineWithoutStore, KeepsNothingSaysWhyAndOpensNoFile) {
    const DataHome home;
    const pt::engine::ErrorTap tap;
    {
        // The scope ends the engine before the checks, so its shutdown is covered too.
        const pt::engine::Engine engine;
        pt::prefs::set_int("Coins", 5);
        EXPECT_EQ(pt::prefs::get_int("Coins", 7), 7);
        EXPECT_FALSE(pt::prefs::has_key("Coins"));
    }
    EXPECT_THAT(tap.lines, ElementsAre(HasSubstr("this engine was given none"),
                                       HasSubstr("cannot write \"Coins\"")));
    EXPECT_THAT(home.contents(), IsEmpty());
}

// What one engine's game changes, read back.
struct Snapshot {
    bool quit;
    float volume;
    int memory;
    std::string browser;
    long long today;
    float time_scale;
    // Compares all fields, so a field added here takes part at once, but it also has to be filled
    // in snapshot() and altered in change_everything().
    bool operator==(const Snapshot&) const = default;
};

// Reads through the platform calls, so the answers come from whichever engine is current. The
// values must stand in the order of the fields.
Snapshot snapshot() {
    return {pt::device::quit_requested(),   pt::audio::listener_volume(),
            pt::device::system_memory_mb(), pt::engine::browser_command(),
            pt::DailyRewards::today(),      pt::time::scale()};
}

// Each value has to differ from a new engine's, or a leak of it would go unnoticed; the test only
// checks that the snapshot as a whole has changed.
void change_everything() {
    pt::device::quit();
    pt::audio::set_listener_volume(0.25f);
    pt::device::set_system_memory_mb(512);
    pt::engine::set_browser_command("/bin/true");
    pt::DailyRewards::set_today(5);
    pt::time::set_scale(0.01f);
}

TEST(EngineState, NothingAGameChangesIsSeenByTheNextEngineOrTheOneAround) {
    const pt::engine::ErrorTap tap;
    const pt::testing::TempDir content;
    pt::engine::EngineOptions options;
    options.content_root = content.path().string();
    Snapshot fresh;
    {
        const pt::engine::Engine first(options);
        // The reference is read from a real engine, so the test does not depend on what the
        // defaults are.
        fresh = snapshot();
        change_everything();
        EXPECT_NE(snapshot(), fresh);
    }
    {
        const pt::engine::Engine next(options);
        EXPECT_EQ(snapshot(), fresh) << "a new engine starts as the first did";
        change_everything();
        const Snapshot outer = snapshot();
        // Drops the event of this engine's own volume change, so anything found later would have
        // come from the inner engine.
        pt::engine::headless_audio().clear_events();
        {
            const pt::engine::Engine inner(options);
            EXPECT_EQ(snapshot(), fresh);
            // These differ from the outer engine's 0.25 and 512, so a leak would show in the
            // snapshot.
            pt::audio::set_listener_volume(0.75f);
            pt::device::set_system_memory_mb(64);
        }
        EXPECT_EQ(snapshot(), outer) << "an engine run inside another leaves it as it was";
        EXPECT_THAT(pt::engine::headless_audio().events(), IsEmpty())
            << "the inner engine's volume went to its own sound";
    }
    EXPECT_THAT(tap.lines, IsEmpty());
}

// Four draws made in one go are compared with two draws, an inner engine's ten, and two more. A
// generator shared by the engines would be reseeded or moved on by the inner one, and the last two
// would differ.
TEST(EngineState, EachEngineDrawsItsOwnSeededSequence) {
    auto draws = [](int n) {
        std::vector<float> out;
        for (int i = 0; i < n; ++i) out.push_back(pt::random::value());
        return out;
    };
    pt::engine::EngineOptions options;
    options.seed = 7;
    std::vector<float> alone;
    {
        const pt::engine::Engine engine(options);
        alone = draws(4);
    }
    const pt::engine::Engine outer(options);
    std::vector<float> interrupted = draws(2);
    {
        pt::engine::EngineOptions other;
        other.seed = 99;
        const pt::engine::Engine inner(other);
        draws(10);
    }
    const std::vector<float> rest = draws(2);
    interrupted.insert(interrupted.end(), rest.begin(), rest.end());
    EXPECT_EQ(interrupted, alone);
}

class EngineAudioTest : public pt::testing::EngineTest {};

TEST_F(EngineAudioTest, AChosenBackendServesItsEngineOnlyAndHearsTheVolumeAtOnce) {
    pt::audio::set_listener_volume(0.5f);
    // Taking the events also empties the list, so each later check sees only what came after this
    // one.
    EXPECT_THAT(engine_.audio().headless().take_events(), ElementsAre("listener volume 0.5"));
    pt::engine::HeadlessAudio mine;
    pt::engine::use_audio_backend(&mine);
    // The volume was set before this backend was chosen, so the backend is told the current value
    // when it takes over.
    EXPECT_THAT(mine.take_events(), ElementsAre("listener volume 0.5"));
    {
        // While it lives this engine is the current one, and it starts with its own headless
        // sound, not with the backend chosen outside.
        const pt::engine::Engine other(options());
        EXPECT_EQ(&pt::engine::audio_backend(), &pt::engine::headless_audio());
        pt::audio::set_listener_volume(1.0f);
    }
    EXPECT_EQ(&pt::engine::audio_backend(), &mine);
    EXPECT_THAT(mine.take_events(), IsEmpty()) << "the other engine's volume went to its own";
    // Null goes back to the engine's own headless sound, which is told the volume again. It also
    // lets go of mine, a local that ends before engine_ does.
    pt::engine::use_audio_backend(nullptr);
    EXPECT_THAT(engine_.audio().headless().take_events(), ElementsAre("listener volume 0.5"));
}

}  // namespace
