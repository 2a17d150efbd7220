// Sound the player hears, checked without a sound card: OpenAL Soft's "wave" output writes
// what it mixed to a WAV file, which the test then listens to.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_openal.h"
#include "engine/sound_file.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "test_support.h"

namespace {

using pt::engine::AudioBackend;
using pt::testing::TempDir;

// One folder per test process: the mixer's output file and the settings that send it there.
// OpenAL reads its settings once per process, before its first device opens.
const TempDir& output_dir() {
    // Built once, on the first call, and kept until the process ends. The lambda's body therefore
    // runs before the first call returns, and later calls hand back the same folder without
    // touching the settings again.
    static const TempDir dir = [] {
        TempDir d;
        const std::string conf =
            d.write("alsoft.conf", "[general]\ndrivers = wave\n[wave]\nfile = " +
                                       (d.path() / "mixed.wav").string() + "\n");
        // The last argument, 1, replaces a value already set in the environment, so a developer's
        // own OpenAL settings cannot send the sound to a real device.
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        return d;
    }();
    return dir;
}

void sleep_for(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A sine tone as a clip file of our own: mono, 16-bit, 22050 Hz, amplitude one half.
std::string tone_file(const TempDir& dir, const std::string& name, double hz, double seconds) {
    const int rate = 22050;
    // Fractions of a frame are cut off: 0.15 s at 22050 Hz is 3307.5, which gives 3307 frames.
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(16383 * std::sin(2 * M_PI * hz * i / rate));
        // WAV samples are stored low byte first. The shift and mask also work for negative
        // samples, whose two's complement bytes are what the format wants.
        data += static_cast<char>(v & 0xff);
        data += static_cast<char>((v >> 8) & 0xff);
    }
    // Copies the value's bytes as they lie in memory, which is the order WAV asks for on a
    // little-endian host.
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts everything after itself: 36 bytes of header plus the samples. One
    // second of tone is 22050 frames of 2 bytes, so the data size is 44100 and the RIFF size
    // 44136. The byte rate is rate * 2 because a mono frame takes 2 bytes.
    const std::string bytes = "RIFF" + u32(36 + data.size()) + "WAVEfmt " + u32(16) + u16(1) +
                              u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" +
                              u32(data.size()) + data;
    return dir.write(name + ".wav", bytes);
}

// What came out of the speakers: the left channel, in -1..1, at the mixer's rate.
struct Heard {
    std::vector<float> left;
    int rate = 0;

    // The samples between two times in seconds. The end is clipped to what was recorded, and a
    // window that starts at or past the end is empty, as is any window of a default Heard, whose
    // rate is 0.
    std::vector<float> window(double from, double to) const {
        const auto a = static_cast<std::size_t>(from * rate);
        const auto b = std::min(left.size(), static_cast<std::size_t>(to * rate));
        return a < b ? std::vector<float>(left.begin() + a, left.begin() + b)
                     : std::vector<float>{};
    }
    // Root mean square of the window, so the sign of the samples does not matter. A sine with a
    // peak of 0.5 gives about 0.35. An empty window counts as 0, which also avoids a division by
    // zero.
    double loudness(double from, double to) const {
        const auto w = window(from, to);
        double sum = 0;
        for (float s : w) sum += static_cast<double>(s) * s;
        return w.empty() ? 0 : std::sqrt(sum / w.size());
    }
    // Counts the changes of sign between neighbouring samples. A sine changes sign twice per
    // period, so the count divided by twice the window's length gives its frequency.
    int crossings(double from, double to) const {
        const auto w = window(from, to);
        int n = 0;
        for (std::size_t i = 1; i < w.size(); ++i) n += (w[i - 1] < 0) != (w[i] < 0);
        return n;
    }
};

class OpenAlTest : public ::testing::Test {
  protected:
    OpenAlTest() : clips_dir_(), tone_(tone_file(clips_dir_, "tone", 440, 1.0)) {
        // Called for its side effect: the environment must be set before any test in this process
        // opens a device.
        output_dir();
        // Lines from earlier tests would otherwise spoil the tests that count log lines.
        pt::log::clear();
    }

    // Opens the device, runs the script against the backend, closes it, and reads the file.
    // The file starts when the device opens; `since_open` says how far in a script is, so that
    // a slow machine's late wake-ups move the windows a test listens to with them.
    Heard listen(const std::function<void(AudioBackend&)>& script) {
        {
            // Taken just before the device opens, so script times run slightly ahead of positions
            // in the file. The tests allow for this with margins at the edges of their windows,
            // such as 0.05 s.
            opened_ = std::chrono::steady_clock::now();
            auto backend = pt::engine::make_openal_backend();
            if (!backend) {
                // A non-fatal failure, because gtest's fatal ones cannot be used in a function
                // that returns a value. The caller goes on with an empty Heard, whose loudness is
                // 0 everywhere.
                ADD_FAILURE() << "the wave output did not open: "
                              << (pt::log::lines().empty() ? "" : pt::log::lines().back().text);
                return {};
            }
            script(*backend);
        }
        // The backend went out of scope with the block above, so the output is finished before it
        // is read.
        const auto sound = pt::engine::read_sound((output_dir().path() / "mixed.wav").string());
        Heard heard;
        heard.rate = sound.info.rate;
        // Samples of all channels are interleaved, so stepping by the channel count picks the
        // first one of each frame.
        for (std::size_t i = 0; i < sound.samples.size(); i += sound.info.channels)
            heard.left.push_back(sound.samples[i] / 32767.0f);
        return heard;
    }

    // Seconds on a steady clock, which changes to the system time cannot disturb.
    double since_open() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - opened_).count();
    }

    std::chrono::steady_clock::time_point opened_;
    // The order of these members matters, since they are initialised in it: the folder must exist
    // before the tone is written into it, and the clip takes the tone's path.
    TempDir clips_dir_;
    std::string tone_;
    pt::AudioClip looping_tone_{"Tone", 1.0f, tone_};
    // Just an id with no AudioSource behind it, as these tests drive the backend directly.
    const pt::Id source_{1, 1};
};

TEST_F(OpenAlTest, APlayedClipIsHeardUntilItIsStopped) {
    double started = 0, stopped = 0;
    const Heard heard = listen([&](AudioBackend& sound) {
        sound.start(source_, "Music", looping_tone_, 1, 1, true);
        started = since_open();
        sleep_for(0.3);
        stopped = since_open();
        sound.stop(source_);
        sleep_for(0.35);
    });
    // The windows keep clear of the moments of starting and stopping. The script sleeps 0.35 s
    // after the stop so that the silent window, which ends 0.3 s after it, is still recorded.
    EXPECT_GT(heard.loudness(started + 0.05, stopped - 0.05), 0.1);
    EXPECT_LT(heard.loudness(stopped + 0.1, stopped + 0.3), 1e-4) << "a stopped source is silent";
}

TEST_F(OpenAlTest, SourceAndListenerVolumesScaleWhatIsHeard) {
    struct Case {
        const char* name;
        std::function<void(AudioBackend&, pt::Id)> script;
        double ratio;  // to full volume
    };
    const Case cases[] = {
        {"full", [&](AudioBackend& s, pt::Id id) { s.start(id, "Sfx", looping_tone_, 1, 1, true); },
         1.0},
        {"source at half",
         [&](AudioBackend& s, pt::Id id) { s.start(id, "Sfx", looping_tone_, 0.5f, 1, true); },
         0.5},
        {"turned down while playing",
         [&](AudioBackend& s, pt::Id id) {
             // Starts at full volume and is then turned down, so the change has to reach a source
             // that is already playing.
             s.start(id, "Sfx", looping_tone_, 1, 1, true);
             s.set_volume(id, 0.5f);
         },
         0.5},
        {"listener at a quarter",
         [&](AudioBackend& s, pt::Id id) {
             s.set_listener_volume(0.25f);
             s.start(id, "Sfx", looping_tone_, 1, 1, true);
         },
         0.25},
        {"source at 0",
         [&](AudioBackend& s, pt::Id id) { s.start(id, "Sfx", looping_tone_, 0, 1, true); }, 0},
        {"listener at 0",
         [&](AudioBackend& s, pt::Id id) {
             s.set_listener_volume(0);
             s.start(id, "Sfx", looping_tone_, 1, 1, true);
         },
         0},
    };
    // Loudness of the first case, which the later ones are divided by. That case must stay first
    // in the table.
    double full = 0;
    for (const Case& c : cases) {
        double started = 0;
        // Every case opens a backend of its own and records anew, so its script sets up all that
        // it needs.
        const Heard heard = listen([&](AudioBackend& sound) {
            c.script(sound, source_);
            started = since_open();
            sleep_for(0.35);
        });
        const double loud = heard.loudness(started + 0.05, started + 0.3);
        if (c.ratio == 1.0) full = loud;
        ASSERT_GT(full, 0.1) << "the full-volume case comes first and is heard";
        // Silence is held to an absolute limit. A ratio within 0.05 of 0 would let a sound at 4
        // percent of full volume pass.
        if (c.ratio == 0)
            EXPECT_LT(loud, 1e-4) << c.name;
        else
            EXPECT_NEAR(loud / full, c.ratio, 0.05) << c.name;
    }
}

TEST_F(OpenAlTest, PitchChangesTheToneAndZeroHoldsIt) {
    double started = 0, doubled = 0, held = 0;
    const Heard heard = listen([&](AudioBackend& sound) {
        sound.start(source_, "Parrot", looping_tone_, 1, 1, true);
        started = since_open();
        sleep_for(0.3);
        doubled = since_open();
        sound.set_pitch(source_, 2);
        sleep_for(0.3);
        held = since_open();
        sound.set_pitch(source_, 0);
        sleep_for(0.3);
    });
    // Over 0.2 s a 440 Hz tone crosses zero 2 * 440 * 0.2 = 176 times. At pitch 2 about 352 are
    // expected, so the ratio of the two counts is checked rather than a second absolute number.
    const double one = heard.crossings(started + 0.05, started + 0.25);
    EXPECT_NEAR(one, 2 * 440 * 0.2, 10) << "440 Hz at pitch 1";
    EXPECT_NEAR(heard.crossings(doubled + 0.05, doubled + 0.25) / one, 2, 0.1)
        << "an octave up at pitch 2";
    EXPECT_LT(heard.loudness(held + 0.1, held + 0.25), 1e-4) << "held at pitch 0";
}

TEST_F(OpenAlTest, AClipThatDoesNotLoopEndsByItselfAndOneThatLoopsGoesOn) {
    const std::string short_tone = tone_file(clips_dir_, "blip", 660, 0.15);
    // At 0.15 s the clip is over well before the window at 0.3 s. When looped, that window falls
    // in its third pass.
    const pt::AudioClip blip("Blip", 0.15f, short_tone);
    const pt::Id other{2, 1};
    double started = 0;
    const Heard once = listen([&](AudioBackend& sound) {
        sound.start(source_, "Sfx", blip, 1, 1, false);
        started = since_open();
        sleep_for(0.45);
    });
    EXPECT_GT(once.loudness(started + 0.02, started + 0.1), 0.1);
    EXPECT_LT(once.loudness(started + 0.3, started + 0.4), 1e-4);
    const Heard looped = listen([&](AudioBackend& sound) {
        sound.start(other, "Sfx", blip, 1, 1, true);
        started = since_open();
        sleep_for(0.45);
    });
    EXPECT_GT(looped.loudness(started + 0.3, started + 0.4), 0.1);
}

TEST_F(OpenAlTest, AnAudioSourceOfASceneIsHeardThroughTheBackendInUse) {
    pt::engine::Engine engine;
    auto& source = *pt::create_object("Click").add_component<pt::AudioSource>();
    // Nothing may sound before the test's own play(), which has to come after the backend is put
    // in use.
    source.play_on_awake = false;
    const pt::AudioClip click("ButtonClick", 0.1f,
                              pt::engine::default_content_root() + "/assets/ButtonClick.wav");
    source.clip = &click;
    double started = 0;
    const Heard heard = listen([&](AudioBackend& sound) {
        pt::engine::use_audio_backend(&sound);
        source.play();
        started = since_open();
        sleep_for(0.3);
        // The backend is destroyed when listen() leaves its block, so the engine must let go of
        // the pointer before the script returns.
        pt::engine::use_audio_backend(nullptr);
    });
    EXPECT_GT(heard.loudness(started, started + 0.1), 0.01) << "the click of the game's own clip";
    EXPECT_LT(heard.loudness(started + 0.2, started + 0.28), 1e-4);
}

TEST_F(OpenAlTest, AClipWhoseFileCannotBePlayedIsSilentAndSaidOnce) {
    const pt::AudioClip broken("Broken", 1, clips_dir_.write("broken.wav", "RIFF...."));
    const Heard heard = listen([&](AudioBackend& sound) {
        sound.start(source_, "Sfx", broken, 1, 1, true);
        // The second start of the same clip must not add a second line to the log.
        sound.start(source_, "Sfx", broken, 1, 1, true);
        sleep_for(0.2);
    });
    EXPECT_LT(heard.loudness(0, 0.2), 1e-4);
    std::size_t said = 0;
    // rfind with position 0 matches only at the start of the line, so this counts the lines that
    // begin with the prefix.
    for (const auto& line : pt::log::lines())
        said += line.text.rfind("Sound: clip Broken: ", 0) == 0;
    EXPECT_EQ(said, 1u);
}

TEST_F(OpenAlTest, NoDeviceGivesNoBackendAndSaysSo) {
    EXPECT_EQ(pt::engine::make_openal_backend("no such device"), nullptr);
    EXPECT_EQ(pt::log::count("Sound: no sound device could be opened (\"no such device\"); the "
                             "game plays without sound"),
              1u);
}

}  // namespace
