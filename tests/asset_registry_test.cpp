// The asset lists of content/assets/: what a designer's files give the game, and what a broken
// one says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/field_codec.h"
#include "test_support.h"

namespace {

using pt::engine::AssetRegistry;
using pt::engine::LoadError;
using pt::testing::TempDir;

// Turns the outcome of a load into text that the tests can search. A load that wrongly succeeds
// yields "(no error)", so the caller's search fails and prints that. Only LoadError is caught; an
// exception of another type escapes and fails the test by itself.
std::string load_error(AssetRegistry& registry, const std::string& folder) {
    try {
        registry.load_folder(folder);
    } catch (const LoadError& e) {
        return e.what();
    }
    return "(no error)";
}

// Covers both spellings of an entry, a bare string and an object with a "name", spread over two
// files. The text file is not JSON, so reading it as a list would make load_folder throw.
TEST(AssetRegistry, FindsEveryListedAssetOfItsKindByName) {
    TempDir dir;
    dir.write("assets/ui.json", R"({"sprites": ["coin", {"name": "lock"}]})");
    dir.write("assets/world.json", R"({"sprites": ["bone"]})");
    dir.write("assets/notes.txt", "not an asset list");
    AssetRegistry registry;
    registry.load_folder((dir.path() / "assets").string());
    // Two sprites from ui.json and one from world.json; notes.txt adds none.
    EXPECT_EQ(registry.size(), 3u);
    for (const char* name : {"coin", "lock", "bone"}) {
        const pt::Asset* a = registry.find(typeid(pt::Sprite), name);
        // The asset comes back as a pointer to the base class, so the dynamic_cast below checks
        // that the object really is a sprite and not merely filed under that kind.
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->name(), name);
        EXPECT_NE(dynamic_cast<const pt::Sprite*>(a), nullptr);
    }
    EXPECT_EQ(registry.find(typeid(pt::Sprite), "Coin"), nullptr);  // names are exact
    EXPECT_EQ(registry.find(typeid(pt::Asset), "coin"), nullptr);   // and per kind
}

// Loading a folder is all or nothing. Each case loads a folder with one good and one broken file
// into a registry that already holds "old", then checks the message and that the registry is as it
// was.
TEST(AssetRegistry, BrokenFileNamesItselfAndChangesNothing) {
    struct Case {
        const char* name;
        const char* text;
        // A fragment looked for anywhere in the message, so a row spells out only the part that
        // sets its fault apart.
        const char* says;
    };
    // Indexes in the messages count from 0: in ["a", 7] the 7 is sprites[1]. Bytes count from 1:
    // in number_beyond_any_double the last character of 1e400 is byte 43. That number overflows a
    // double and fails in the parser, while 1e300 and -1e39 parse as doubles and are refused later
    // because a float ends near 3.4e38.
    const Case cases[] = {
        {"malformed", R"({"sprites": ["a",]})", "not valid JSON at byte"},
        {"not_an_object", R"(["a"])", "expected {\"sprites\""},
        {"unknown_kind", R"({"sprits": ["a"]})",
         "unknown asset kind \"sprits\" (known: sprites, textures, clips, timelines, controllers, "
         "materials, meshes, animations)"},
        {"not_a_list", R"({"sprites": "a"})", "\"sprites\" is a list"},
        {"entry_not_a_name", R"({"sprites": ["a", 7]})", "sprites[1]: expected a name"},
        {"entry_without_name", R"({"sprites": [{"nme": "a"}]})", "sprites[0]: expected a name"},
        {"extra_key", R"({"sprites": [{"name": "a", "size": 3}]})",
         "sprites[0]: an entry of this kind has only"},
        {"name_leaves_folder", R"({"sprites": ["../a"]})", "bad name \"../a\""},
        {"empty_name", R"({"sprites": [""]})", "bad name \"\""},
        {"twice_in_one_file", R"({"sprites": ["coin", "coin"]})", "\"coin\" is already defined in"},
        {"twice_across_files", R"({"sprites": ["coin"]})", "\"coin\" is already defined in"},
        {"clip_without_length", R"({"clips": ["bark"]})", "clips[0]: needs \"length\""},
        {"clip_misspelt_key", R"({"clips": [{"name": "bark", "lenght": 1}]})",
         "clips[0]: unknown key \"lenght\" (an entry of this kind has \"name\", \"length\", "
         "\"file\")"},
        {"clip_negative_length", R"({"clips": [{"name": "bark", "length": -1}]})",
         "\"length\" is a number of seconds from 0 up, found -1"},
        {"timeline_duration_text", R"({"timelines": [{"name": "fade", "duration": "1s"}]})",
         "timelines[0]: \"duration\" is a number of seconds, found \"1s\""},
        {"animation_without_length", R"({"animations": [{"name": "reload"}]})",
         "animations[0]: needs \"length\""},
        {"controller_without_states", R"({"controllers": [{"name": "dog", "states": []}]})",
         "controllers[0]: \"states\" is a list of at least one state name"},
        {"controller_state_twice",
         R"({"controllers": [{"name": "dog", "states": ["Idle", "Idle"]}]})",
         "controllers[0]: states[1]: \"Idle\" is listed twice"},
        {"material_float_text", R"({"materials": [{"name": "sky", "floats": {"_Rotation": "x"}}]})",
         "materials[0]: floats \"_Rotation\": expected a number"},
        {"material_keyword_number", R"({"materials": [{"name": "sky", "keywords": [3]}]})",
         "materials[0]: keywords[0]: expected a keyword name"},
        {"number_beyond_any_double", R"({"clips": [{"name": "bark", "length": 1e400}]})",
         "not valid JSON at byte 43 (line 1, column 43): number overflow parsing '1e400'"},
        {"length_beyond_a_float", R"({"clips": [{"name": "bark", "length": 1e300}]})",
         "\"length\" is a number of seconds from 0 up, found 1e+300"},
        {"material_float_beyond_a_float",
         R"({"materials": [{"name": "sky", "floats": {"_Rotation": -1e39}}]})",
         "materials[0]: floats \"_Rotation\": expected a number a float can hold"},
        {"key_twice", R"({"clips": [{"name": "bark", "length": 1, "length": 2}]})",
         "clips[0]: the key \"length\" appears twice in one object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The good file's "coin" has two uses: it is the name twice_across_files collides with,
        // and the entry that must not stay behind when the other file fails. The a_ and b_
        // prefixes put the good file first by name, and the b_ file is the one expected to be
        // blamed.
        dir.write("assets/a_good.json", R"({"sprites": ["coin"]})");
        // write() hands back the path of the file, which the message has to contain.
        const std::string bad = dir.write(std::string("assets/b_") + c.name + ".json", c.text);
        // With "coin" gone from the good file, the repeat can only be found inside the broken one.
        // Otherwise a clash between the two files would give the same message and hide a missing
        // check.
        if (std::string(c.name) == "twice_in_one_file")
            dir.write("assets/a_good.json", R"({"sprites": []})");

        // The earlier content lives in a folder of its own, so "old" can be found afterwards only
        // if the failed load left it in place.
        TempDir before;
        before.write("assets/x.json", R"({"sprites": ["old"]})");
        AssetRegistry registry;
        registry.load_folder((before.path() / "assets").string());

        const std::string error = load_error(registry, (dir.path() / "assets").string());
        EXPECT_NE(error.find(bad + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // The two halves of "changes nothing": what was loaded before is still found, and the
        // "coin" read before the fault was met has not been let in.
        EXPECT_NE(registry.find(typeid(pt::Sprite), "old"), nullptr);
        EXPECT_EQ(registry.find(typeid(pt::Sprite), "coin"), nullptr);
    }
}

// Here the folder is named by the caller, so its absence has to raise a LoadError rather than
// count as an empty list.
TEST(AssetRegistry, MissingFolderIsAnErrorWhenAskedFor) {
    AssetRegistry registry;
    EXPECT_NE(load_error(registry, "/nonexistent/pawtown/assets").find("no such folder"),
              std::string::npos);
}

// The game asks for assets without loading anything; the engine's content folder is read.
class AssetLookupTest : public pt::testing::EngineTest {};

// find_asset takes no registry, so the answer depends on which engine is current. The lookups run
// before, during and after the life of a second engine.
TEST_F(AssetLookupTest, GameFindsTheAssetsOfTheRunningContent) {
    write_content("assets/ui.json", R"({"sprites": ["paw"]})");
    const pt::Sprite* paw = pt::find_asset<pt::Sprite>("paw");
    ASSERT_NE(paw, nullptr);
    EXPECT_EQ(paw->name(), "paw");
    // Shows that "coin" is unknown to the first engine, so finding it below must come from the
    // second one's content.
    EXPECT_EQ(pt::find_asset<pt::Sprite>("coin"), nullptr);

    // Another engine on other content sees its own assets.
    TempDir other;
    other.write("assets/ui.json", R"({"sprites": ["coin"]})");
    pt::engine::EngineOptions o;
    o.content_root = other.path().string();
    {
        // The inner block bounds this engine's life. Once it is destroyed, lookups have to go back
        // to the fixture's engine, which the last line checks.
        pt::engine::Engine second(o);
        EXPECT_NE(pt::find_asset<pt::Sprite>("coin"), nullptr);
        EXPECT_EQ(pt::find_asset<pt::Sprite>("paw"), nullptr);
    }
    EXPECT_NE(pt::find_asset<pt::Sprite>("paw"), nullptr);
}

// A failed load must be remembered: both lookups return null, but the second may not log the error
// again.
TEST_F(AssetLookupTest, BrokenAssetFileIsReportedOnceAndFindsNothing) {
    expect_error("ui.json: not valid JSON");
    const std::string bad = write_content("assets/ui.json", R"({"sprites": ["paw",]})");
    EXPECT_EQ(pt::find_asset<pt::Sprite>("paw"), nullptr);
    EXPECT_EQ(pt::find_asset<pt::Sprite>("paw"), nullptr);
    // Counts error lines by level and not by text, so an additional error with other wording would
    // also break the count of one.
    std::size_t errors = 0;
    for (const auto& line : pt::log::lines())
        if (line.level == pt::log::Level::error) {
            ++errors;
            EXPECT_NE(line.text.find(bad + ": not valid JSON"), std::string::npos) << line.text;
        }
    EXPECT_EQ(errors, 1u);
}

}  // namespace
