// Edits written back into a scene file: one value's text replaced or one key added, every other
// byte of the file kept; objects found by their places or, failing that, their unique path.
#include "engine/scene_file_edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace {

using nlohmann::json;
using pt::engine::SceneFileEdit;

// The oddities here are what the tests lean on. The two spaces before "font_px" would vanish if
// the file were parsed and dumped again. Sign carries two Text components, the second without
// fields. Twin appears at places 1 and 2, so its path alone is ambiguous. Ring3 and Door are
// placed templates, one without overrides and one with. Expected texts replace the first match in
// this string, so a new object must not repeat an earlier snippet.
const std::string kFile = R"({"objects": [
  {"name": "Sign", "position": [1, 0, 2], "components": [
    {"type": "Text", "fields": {"text": "Hi",  "font_px": 12}},
    {"type": "Text"}]},
  {"name": "Twin"},
  {"name": "Twin", "children": [
    {"name": "Kid", "components": [{"type": "Text", "fields": {}}]}]},
  {"name": "Ring3", "template": "Ring", "position": [0, 1, 0]},
  {"name": "Door", "template": "Spot", "components": [{"type": "Targets", "fields": {"end": true}}],
   "overrides": {"Body": {"active": false}}}
]}
)";

// Names run from a root down to the object, and places give the index at each level, so {"Twin",
// "Kid"} with {2, 0} is the first child of the third root. An empty component means the key
// belongs to the object itself. The occurrence counts from 0 among components of the same type.
SceneFileEdit edit(std::vector<std::string> names, std::vector<int> places, std::string component,
                   int occurrence, std::string key, json value) {
    return {std::move(names),
            std::move(places),
            std::move(component),
            occurrence,
            std::move(key),
            std::move(value),
            {}};
}

TEST(SceneFileEdit, OneValueChangesAndEveryOtherByteStays) {
    struct Case {
        const char* what;
        SceneFileEdit edit;
        std::string from, to;  // the text expected: kFile with `from` made `to`, once
    };
    // Values must come out in the file's short form, so 2.0 is expected as 2. In the case with
    // place 4, that root is Door, so the name mismatch sends the lookup to the only Sign. Inside a
    // copy, the override key is the path below the copy's root joined with slashes: Door, Lamp,
    // Bulb becomes "Lamp/Bulb".
    const Case cases[] = {
        {"a field's value, quotes and all", edit({"Sign"}, {0}, "Text", 0, "text", "Ça \"va\""),
         R"("Hi")", R"("Ça \"va\"")"},
        {"a field the file left out", edit({"Sign"}, {0}, "Text", 0, "size", 3.5),
         R"("font_px": 12})", R"("font_px": 12, "size": 3.5})"},
        {"the second component of a type, which has no fields",
         edit({"Sign"}, {0}, "Text", 1, "text", "B"), R"({"type": "Text"}])",
         R"({"type": "Text", "fields": {"text": "B"}}])"},
        {"into empty fields", edit({"Twin", "Kid"}, {2, 0}, "Text", 0, "text", "x"),
         R"("fields": {})", R"("fields": {"text": "x"})"},
        {"an object's placement", edit({"Sign"}, {0}, "", 0, "position", json{3, 0.5, 2.0}),
         "[1, 0, 2]", "[3, 0.5, 2]"},
        {"an object's key the file left out, after its name, on the twin at its place",
         edit({"Twin"}, {2}, "", 0, "active", false), R"({"name": "Twin", "children")",
         R"({"name": "Twin", "active": false, "children")"},
        {"by a unique path when the places are off",
         edit({"Sign"}, {4}, "", 0, "scale", json{2, 2, 2}), R"("Sign", "position")",
         R"("Sign", "scale": [2, 2, 2], "position")"},
        // Placed templates: a change of the copy's root, or under "overrides" for an object
        // inside the copy.
        {"a component of a placed copy that the file does not change yet",
         edit({"Ring3"}, {3}, "Spin", 0, "speed", 2), R"("position": [0, 1, 0]})",
         R"("position": [0, 1, 0], "components": [{"type": "Spin", "fields": {"speed": 2}}]})"},
        {"the second component of a type, after the first",
         edit({"Door"}, {4}, "Targets", 1, "end", false), R"("fields": {"end": true}}])",
         R"("fields": {"end": true}}, {"type": "Targets", "fields": {"end": false}}])"},
        {"an object inside a copy with no overrides yet",
         edit({"Ring3", "Glow"}, {3, 0}, "", 0, "active", false), R"("position": [0, 1, 0]})",
         R"("position": [0, 1, 0], "overrides": {"Glow": {"active": false}}})"},
        {"an object inside a copy that the file overrides already",
         edit({"Door", "Body"}, {4, 0}, "", 0, "position", json{1, 2, 3}),
         R"({"Body": {"active": false}})", R"({"Body": {"active": false, "position": [1, 2, 3]}})"},
        {"a component of an object inside a copy",
         edit({"Door", "Body"}, {4, 0}, "MeshRenderer", 0, "color", "#ffffff"),
         R"({"Body": {"active": false}})",
         R"({"Body": {"active": false, "components": [{"type": "MeshRenderer", "fields": {"color": "#ffffff"}}]}})"},
        {"a new override beside others",
         edit({"Door", "Lamp", "Bulb"}, {4, 1, 0}, "", 0, "scale", 2),
         R"({"Body": {"active": false}})",
         R"({"Body": {"active": false}, "Lamp/Bulb": {"scale": 2}})"},
    };
    for (const Case& c : cases) {
        std::string text = kFile;
        // An empty string means success; otherwise the result is the reason the edit was refused.
        EXPECT_EQ(pt::engine::apply_edit(text, c.edit), "") << c.what;
        std::string expected = kFile;
        // Without this stop, a snippet missing from the file would make replace throw
        // std::out_of_range instead of naming the case.
        ASSERT_NE(expected.find(c.from), std::string::npos) << c.what;
        expected.replace(expected.find(c.from), c.from.size(), c.to);
        EXPECT_EQ(text, expected) << c.what;
    }
}

// A placed template becomes the file's last root, set off from the one before it as the roots
// before are, and a later edit of it finds it there.
TEST(SceneFileEdit, APlacedTemplateIsAddedAfterTheLastRoot) {
    // For a placement the value holds the position, although the key says "template". Place 5 is
    // the next free root in kFile only; the shorter files below reuse it and still expect the
    // object right after their last root.
    SceneFileEdit placing = edit({"Ring4"}, {5}, "", 0, "template", json{1.5, 0, -2});
    placing.template_name = "Ring";
    const std::string placed = R"({"name": "Ring4", "template": "Ring", "position": [1.5, 0, -2]})";
    struct Case {
        std::string file, expected;
    };
    // The separator follows the file's own layout: a line break with two or four spaces of indent,
    // a plain ", " when the roots share a line, and nothing when the list is empty.
    const Case cases[] = {
        {kFile, kFile.substr(0, kFile.rfind("\n]}")) + ",\n  " + placed + "\n]}\n"},
        {"{\"objects\": [\n    {\"name\": \"A\"}\n]}",
         "{\"objects\": [\n    {\"name\": \"A\"},\n    " + placed + "\n]}"},
        {R"({"objects": [{"name": "A"}]})", R"({"objects": [{"name": "A"}, )" + placed + "]}"},
        {R"({"objects": []})", R"({"objects": [)" + placed + "]}"},
    };
    for (const Case& c : cases) {
        std::string text = c.file;
        EXPECT_EQ(pt::engine::apply_edit(text, placing), "") << c.file;
        EXPECT_EQ(text, c.expected);
        // Place 9 is past the end of each file, so the new root has to be found by its name. This
        // also shows that the inserted text parses as part of the scene.
        EXPECT_EQ(
            pt::engine::apply_edit(text, edit({"Ring4"}, {9}, "", 0, "position", json{7, 0, 7})),
            "");
        EXPECT_NE(text.find(R"({"name": "Ring4", "template": "Ring", "position": [7, 0, 7]})"),
                  std::string::npos);
    }
    // Never a second object of the same name: the save would make its edits ambiguous.
    std::string text = kFile;
    // The template name is still set from above, so this is again a placement, now under a name
    // that kFile already uses.
    placing.names = {"Sign"};
    EXPECT_EQ(pt::engine::apply_edit(text, placing), "object \"Sign\" is already in the file");
    EXPECT_EQ(text, kFile);
}

TEST(SceneFileEdit, AnEditWithNoPlaceInTheFileSaysWhyAndChangesNothing) {
    struct Case {
        SceneFileEdit edit;
        const char* said;
    };
    // Place 7 does not exist, so Twin falls back to its path, which matches two roots. Sign is no
    // template copy, so a component it lacks is an error, whereas Ring3 above gains one. The
    // message counts from 1, so occurrence 2 reads as #3.
    const Case cases[] = {
        {edit({"Dog"}, {9}, "", 0, "active", true),
         "object \"Dog\" is not in the file (the game made it while playing)"},
        {edit({"Twin"}, {7}, "", 0, "active", true), "2 objects of the file have that path"},
        {edit({"Sign"}, {0}, "Button", 0, "x", 1), "object \"Sign\" has no component Button"},
        {edit({"Sign"}, {0}, "Text", 2, "x", 1), "has no component Text #3"},
    };
    for (const Case& c : cases) {
        std::string text = kFile;
        EXPECT_NE(pt::engine::apply_edit(text, c.edit).find(c.said), std::string::npos) << c.said;
        EXPECT_EQ(text, kFile);
    }
}

// Binary mode keeps line endings untouched, so the comparison is byte for byte. A file that cannot
// be opened reads as an empty string.
std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SceneFileEdit, SavingWritesTheFileWholeAndKeepsItsModeAndNothingBeside) {
    pt::testing::TempDir dir;
    const std::string file = dir.write("town.json", kFile);
    ::chmod(file.c_str(), 0640);
    std::vector<std::string> skipped;
    // A skipped edit is reported through the list, not the return value, which stays empty because
    // the file was written.
    EXPECT_EQ(pt::engine::save_edits(file,
                                     {edit({"Sign"}, {0}, "Text", 0, "text", "Bye"),
                                      edit({"Dog"}, {9}, "", 0, "active", true)},
                                     skipped),
              "");
    ASSERT_EQ(skipped.size(), 1u) << "the object the game made is left out, the rest saved";
    std::string expected = kFile;
    // The 4 is the length of "Hi" with its quotes.
    expected.replace(expected.find("\"Hi\""), 4, "\"Bye\"");
    EXPECT_EQ(read(file), expected);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds, leaving only the permissions set
    // before the save.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The directory held just town.json, so a second entry could only come from the save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left beside it";

    // A file broken meanwhile is left as it is, and the edits are not lost.
    const std::string broken = dir.write("town.json", "{\"objects\": [");
    // The list still holds the skipped Dog edit from the save before.
    skipped.clear();
    EXPECT_NE(
        pt::engine::save_edits(broken, {edit({"Sign"}, {0}, "", 0, "active", false)}, skipped), "");
    // The truncated text must survive exactly, so the failure has to be noticed before anything is
    // written over the file.
    EXPECT_EQ(read(broken), "{\"objects\": [");
}

}  // namespace
