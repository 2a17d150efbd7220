// Sound clips as a designer adds them: a WAV file in the assets folder, named by a clip entry,
// gives the clip its length; a file the game cannot play is named in a clear error.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/field_codec.h"
#include "engine/sound_file.h"
#include "platform/audio.h"
#include "test_support.h"

namespace {

using pt::engine::read_sound;
using pt::engine::read_sound_info;
using pt::engine::SoundFileError;
using pt::testing::TempDir;

// Writes the low byte first, as WAV fields are stored, and drops bits above the sixteenth: 0x1234
// becomes the bytes 34 12.
void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
// Low half first, so the four bytes come out in little-endian order through put16.
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// A WAV file's bytes, with every header field open to be got wrong.
struct Wav {
    unsigned format = 1, channels = 1, rate = 8000, bits = 16;
    int block = -1;  // -1: right for channels and bits
    std::string data;
    bool extensible = false;
    int data_size = -1;  // -1: the data's real size

    std::string bytes() const {
        std::string fmt;
        // In the extensible header this tag only announces the longer form; the real format goes
        // into the extension below. A reader that stopped at this tag could not tell float from
        // integer samples.
        put16(fmt, extensible ? 0xfffe : format);
        put16(fmt, channels);
        put32(fmt, rate);
        put32(fmt, rate * channels * bits / 8);
        put16(fmt, block >= 0 ? static_cast<unsigned>(block) : channels * bits / 8);
        put16(fmt, bits);
        if (extensible) {
            // The extension's size in bytes: 2 for the bits, 4 for the channel mask and 16 for the
            // sub-format, which is the format number plus the fourteen bytes after it.
            put16(fmt, 22);
            put16(fmt, bits);
            put32(fmt, channels == 2 ? 3 : 4);
            put16(fmt, format);
            // The length is given because the literal contains zero bytes; without it the string
            // would end at the first one.
            fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
        }
        std::string body = "WAVE";
        body += "fmt ";
        put32(body, static_cast<std::uint32_t>(fmt.size()));
        body += fmt;
        body += "LIST";  // a chunk the reader must step over, odd-sized and padded
        put32(body, 3);
        // Four bytes follow a declared size of 3, since RIFF chunks start on even offsets. A
        // reader that moved on by just 3 would take the pad byte for the start of the next chunk's
        // name.
        body += std::string("abc\0", 4);
        body += "data";
        // Only the declared size can be overridden; the bytes appended below stay as they are.
        put32(body, data_size >= 0 ? static_cast<std::uint32_t>(data_size)
                                   : static_cast<std::uint32_t>(data.size()));
        body += data;
        std::string out = "RIFF";
        // The RIFF size counts what follows it, so it includes the "WAVE" tag at the start of
        // body.
        put32(out, static_cast<std::uint32_t>(body.size()));
        return out + body;
    }
};

std::string samples16(std::initializer_list<int> values) {
    std::string s;
    // The mask leaves the two's complement pattern of a negative sample: -1000 becomes 0xfc18.
    for (int v : values) put16(s, static_cast<unsigned>(v) & 0xffff);
    return s;
}

TEST(SoundFile, ReadsIntegerAndFloatSamplesInEitherHeader) {
    TempDir dir;
    Wav mono16;
    mono16.data = samples16({0, 1000, -1000, 32767});
    Wav stereo8;
    stereo8.channels = 2;
    stereo8.bits = 8;
    // Two stereo frames of unsigned 8-bit samples, where 0x80 is silence. A sample is widened as
    // (value - 128) * 256, so 0xff gives 32512 and 0x00 gives -32768.
    stereo8.data = std::string("\x80\xff\x00\x80", 4);
    Wav float_ext;
    float_ext.format = 3;
    float_ext.bits = 32;
    float_ext.extensible = true;
    // The float's bits are copied unchanged into an integer so that put32 can write them. Full
    // scale is 32767: 0.5 gives 16383.5, expected as 16384, and 2.0 is there to be clipped.
    for (float f : {0.5f, -1.0f, 2.0f}) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        put32(float_ext.data, u);
    }
    struct Case {
        const char* name;
        Wav wav;
        int channels;
        std::vector<std::int16_t> samples;
    };
    const Case cases[] = {
        {"mono16", mono16, 1, {0, 1000, -1000, 32767}},
        {"stereo8", stereo8, 2, {0, 127 * 256, -128 * 256, 0}},
        {"float_ext", float_ext, 1, {16384, -32767, 32767}},  // beyond 1 is clipped
    };
    for (const Case& c : cases) {
        const std::string path = dir.write(std::string(c.name) + ".wav", c.wav.bytes());
        const auto sound = read_sound(path);
        EXPECT_EQ(sound.info.channels, c.channels) << c.name;
        EXPECT_EQ(sound.samples, c.samples) << c.name;
        // The length counts frames, not samples: stereo8 has 4 samples in 2 channels, so 2 / 8000
        // = 0.00025 seconds.
        EXPECT_DOUBLE_EQ(read_sound_info(path).seconds(),
                         static_cast<double>(c.samples.size()) / c.channels / 8000)
            << c.name;
    }
}

TEST(SoundFile, FilesItCannotPlayAreNamedWithTheFault) {
    Wav good;
    good.data = samples16({1, 2, 3, 4});
    // Changes a copy of the good file, so a case has one fault and leaves nothing behind for the
    // next.
    auto with = [&](auto change) {
        Wav w = good;
        change(w);
        return w.bytes();
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // Two cases are cut from these bytes. Dropping the last 3 leaves 5 of the 8 declared data
    // bytes; cutting at "data" leaves the format and LIST chunks with nothing to play.
    const std::string whole = good.bytes();
    const Case cases[] = {
        {"empty", "", "not a WAV file"},
        {"text", "hello, this is not a sound at all", "not a WAV file"},
        {"cut_in_data", whole.substr(0, whole.size() - 3), "runs past the end of the file"},
        {"no_data", whole.substr(0, whole.find("data")), "no sound data"},
        {"compressed", with([](Wav& w) { w.format = 2; }), "compressed sound (format 2)"},
        {"six_channels", with([](Wav& w) { w.channels = 6; }), "has 6 channels"},
        {"no_channels", with([](Wav& w) { w.channels = 0; }), "has 0 channels"},
        {"24_bit", with([](Wav& w) { w.bits = 24; }), "24-bit integer samples are not read"},
        {"no_rate", with([](Wav& w) { w.rate = 0; }), "sample rate of 0"},
        {"bad_block", with([](Wav& w) { w.block = 3; }), "block size does not match"},
        {"huge_data_size", with([](Wav& w) { w.data_size = 0x7fffffff; }),
         "runs past the end of the file"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.write(std::string(c.name) + ".wav", c.bytes);
        // The header-only reader has to refuse the same files with the same words, including those
        // whose fault is in the size of the data.
        for (bool header_only : {true, false}) {
            try {
                if (header_only)
                    read_sound_info(path);
                else
                    read_sound(path);
                ADD_FAILURE() << c.name << " was read";
            } catch (const SoundFileError& e) {
                const std::string what = e.what();
                // rfind with position 0 matches only at the start, so the message must begin with
                // the path.
                EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what;
                EXPECT_NE(what.find(c.says), std::string::npos) << c.name << ": " << what;
            }
        }
    }
    EXPECT_THROW(read_sound_info((dir.path() / "absent.wav").string()), SoundFileError);
}

TEST(SoundClips, AClipTakesItsLengthFromItsFileAndBadEntriesAreNamed) {
    TempDir dir;
    Wav tone;
    // 8000 samples of 2 bytes make one second, so a quarter is 4000 bytes.
    tone.data = std::string(8000 * 2 / 4, '\0');  // a quarter of a second at 8000 Hz
    dir.write("assets/bark.wav", tone.bytes());
    // No entry names this file yet, and the first load must succeed with it lying in the folder.
    dir.write("assets/broken.wav", "not a sound");
    const std::string folder = (dir.path() / "assets").string();

    dir.write(
        "assets/clips.json",
        R"({"clips": [{"name": "Bark", "file": "bark.wav"}, {"name": "Hush", "length": 2}]})");
    pt::engine::AssetRegistry registry;
    registry.load_folder(folder);
    // The cast is unchecked; it is right because the lookup asks for the same type by its typeid.
    const auto* bark =
        static_cast<const pt::AudioClip*>(registry.find(typeid(pt::AudioClip), "Bark"));
    ASSERT_NE(bark, nullptr);
    EXPECT_FLOAT_EQ(bark->length(), 0.25f);
    EXPECT_EQ(bark->file(), folder + "/bark.wav");
    const auto* hush =
        static_cast<const pt::AudioClip*>(registry.find(typeid(pt::AudioClip), "Hush"));
    ASSERT_NE(hush, nullptr);
    EXPECT_TRUE(hush->file().empty()) << "a clip with only a length is silent";

    struct Case {
        const char* entry;
        const char* says;
    };
    const Case cases[] = {
        {R"({"name": "A", "file": "bark.wav", "length": 1})", "leave out \"length\""},
        {R"({"name": "A", "file": "howl.wav"})", "howl.wav: cannot be opened"},
        {R"({"name": "A", "file": "broken.wav"})", "broken.wav: not a WAV file"},
        {R"({"name": "A", "file": "../bark.wav"})", "bad \"file\" \"../bark.wav\""},
        {R"({"name": "A", "file": "bark.ogg"})", "\"bark.ogg\" is not a .wav file"},
        {R"({"name": "A", "file": 3})", "\"file\" is the name of a .wav file"},
    };
    // The same list file is overwritten and loaded into the same registry for each bad entry, so
    // the check after the loop also shows that Bark outlived all the failed loads.
    for (const Case& c : cases) {
        const std::string list =
            dir.write("assets/clips.json", std::string(R"({"clips": [)") + c.entry + "]}");
        try {
            registry.load_folder(folder);
            ADD_FAILURE() << c.entry << " was loaded";
        } catch (const pt::engine::LoadError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(list + ": clips[0]: "), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << c.entry << ": " << what;
        }
    }
    EXPECT_NE(registry.find(typeid(pt::AudioClip), "Bark"), nullptr)
        << "a bad list changes nothing";
}

TEST(SoundClips, TheGamesClipsAllLoadFromTheirFiles) {
    pt::engine::AssetRegistry registry;
    registry.load_folder(pt::engine::default_content_root() + "/assets");
    for (const char* name :
         {"MainMenuMusic", "GameplayMusic", "ButtonClick", "LevelFailed", "LevelComplete",
          "DropDing", "RingChime", "LockWin", "LockLose", "ParrotWings", "PickUp"}) {
        const auto* clip =
            static_cast<const pt::AudioClip*>(registry.find(typeid(pt::AudioClip), name));
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_FALSE(clip->file().empty()) << name;
        EXPECT_GT(clip->length(), 0.05f) << name;
        // Reads the samples as well as the header, so a damaged file among the game's own sounds
        // throws here. The clips are expected to be mono.
        EXPECT_EQ(read_sound(clip->file()).info.channels, 1) << name;
    }
}

}  // namespace
