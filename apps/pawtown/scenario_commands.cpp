/*
 * Turns the words of a script step into a command and runs it, and holds the lookups and argument
 * readers that commands share. A step goes through the same path twice: check_step finds its
 * command, counts its arguments and runs the command's own check, and run_step finds the command
 * again and calls its action, so nothing is kept between the two. Whatever goes wrong ends in
 * fail(), which throws StepFailure; lookups can therefore return references and callers need no
 * test for null. Misspelt commands, types and fields fail with the known names or the nearest
 * ones.
 */
#include "scenario_commands.h"

#include <algorithm>
#include <cctype>

#include "engine/engine.h"
#include "engine/field_codec.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace pt::scenario {
namespace {

// "expect" takes the kind of expectation as part of its name: "expect text".
struct Named {
    std::string name;
    // Index of the first word after the name, where the arguments begin.
    std::size_t first_arg;
};

// "expect text PATH X" gives the name "expect text" and arguments from index 2; "frames 5" gives
// "frames" and index 1. A bare "expect" stays one word, which unknown() answers with its own
// message. The step must have at least one word.
Named name_of(const Words& words) {
    if (words[0] == "expect" && words.size() > 1) return {"expect " + words[1], 2};
    return {words[0], 1};
}

// `skip` drops that many characters from the front of each name, so no name in the table may be
// shorter.
std::string known_names(std::span<const Command> commands, std::size_t skip) {
    std::string out;
    for (const Command& c : commands) out += (out.empty() ? "" : ", ") + std::string(c.name + skip);
    return out;
}

// Actions are searched before expectations and the first exact match wins, so a name used twice
// would hide the later entry.
const Command* find_command(const std::string& name) {
    for (auto table : {action_commands(), expectation_commands()})
        for (const Command& c : table)
            if (name == c.name) return &c;
    return nullptr;
}

[[noreturn]] void unknown(const Words& words) {
    static const std::size_t skip = std::string("expect ").size();
    const std::string known = " (known: " + known_names(expectation_commands(), skip) + ")";
    // Tested before the next line, which reads a second word that a bare "expect" does not have.
    if (words[0] == "expect" && words.size() == 1) fail("expect what?" + known);
    if (words[0] == "expect") fail("unknown expectation " + in_quotes(words[1]) + known);
    fail("unknown command " + in_quotes(words[0]) +
         " (known: " + known_names(action_commands(), 0) + ", expect)");
}

// The command of a step and its arguments; fails on an unknown command or a wrong count.
const Command& command_of(const Step& step, Words& args) {
    const Named named = name_of(step.words);
    const Command* command = find_command(named.name);
    if (!command) unknown(step.words);
    // The name is removed first, so min_args and max_args count the arguments alone, and a command
    // finds its first argument at index 0.
    args.assign(step.words.begin() + static_cast<std::ptrdiff_t>(named.first_arg),
                step.words.end());
    if (args.size() < command->min_args || args.size() > command->max_args)
        fail("wrong number of arguments: " + std::to_string(args.size()) +
             " given, usage: " + command->usage);
    return *command;
}

// True for the type itself and for types derived from it. Types are compared by address, and
// is_instance may be null, in which case only the exact type matches.
bool is_of(const Component& c, const TypeInfo& type) {
    return &c.type() == &type || (type.is_instance && type.is_instance(c));
}

template <class T>
std::string names_of(const std::vector<T>& items) {
    std::string out;
    for (const T& item : items) out += (out.empty() ? "" : ", ") + item.name;
    return out.empty() ? "none" : out;
}

}  // namespace

void fail(const std::string& message) {
    throw StepFailure(message);
}

// Needs no Context, so it can run before there is an engine; a null check means the argument count
// is all that is tested.
void check_step(const Step& step) {
    Words args;
    const Command& command = command_of(step, args);
    if (command.check) command.check(args);
}

void run_step(Context& context, const Step& step) {
    Words args;
    // Unlike `check`, `run` is called without a test for null, so each table entry must have one.
    command_of(step, args).run(context, args);
}

namespace {

constexpr std::string_view template_prefix = "template:";

}  // namespace

GameObject& object_at(const std::string& path) {
    GameObject* object = pt::find_object(path);
    if (object) return *object;
    static const std::string only_read =
        "a template's objects are only set and read (set, expect field, expect number, expect "
        "no-component): ";
    // Reached when no object was found: a template path gets a message that names the commands
    // accepting one, instead of a plain "no object".
    if (path.starts_with(template_prefix)) fail(only_read + in_quotes(path));
    fail("no object " + in_quotes(path) + " in the loaded scenes");
}

// The template is read on first use, as spawning it would; its copies take its fields as they
// are when they are made.
GameObject& object_or_template_at(Context& c, const std::string& path) {
    if (!path.starts_with(template_prefix)) return object_at(path);
    const std::size_t slash = path.find('/');
    // In "template:Dog/Body" the prefix is 9 characters and the slash is at 12, so the name is the
    // 3 characters "Dog". Without a slash the length comes out huge and substr stops at the end of
    // the path.
    const std::string name = path.substr(template_prefix.size(), slash - template_prefix.size());
    Id root;
    try {
        root = c.engine.scenes().templates().find(name);
    } catch (const std::exception& e) {
        fail("no template " + in_quotes(name) + ": " + e.what());
    }
    GameObject* object = c.engine.world().find_object(root);
    // One name of the rest of the path at a time, the first child of that name each time.
    for (std::size_t start = slash; object && start != std::string::npos;) {
        const std::size_t next = path.find('/', start + 1);
        const std::string child = path.substr(start + 1, next - start - 1);
        GameObject* found = nullptr;
        for (int i = 0; !found && i < object->transform().child_count(); ++i) {
            GameObject& o = object->transform().child(i).game_object();
            if (o.name() == child) found = &o;
        }
        object = found;
        start = next;
    }
    if (!object) fail("no object " + in_quotes(path) + " in the template " + in_quotes(name));
    return *object;
}

// Follows all matches instead of the first: with two roots "Pen" that each have two children
// "Dog", "Pen/Dog" gives 4. Nothing is filtered by activity, so inactive objects count too.
std::size_t objects_at(const std::string& path) {
    std::vector<GameObject*> level;
    for (const auto& scene : engine::current_world().scenes())
        if (scene->live) level.insert(level.end(), scene->roots.begin(), scene->roots.end());
    // One name of the path at a time, keeping every object that matches so far.
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash - start);
        std::erase_if(level, [&](const GameObject* o) { return o->name() != name; });
        if (slash == std::string::npos) return level.size();
        std::vector<GameObject*> children;
        for (const GameObject* o : level)
            for (int i = 0; i < o->transform().child_count(); ++i)
                children.push_back(&o->transform().child(i).game_object());
        level = std::move(children);
        start = slash + 1;
    }
}

namespace {

// Edits (insert, delete, replace) between two names, letter case aside.
std::size_t distance(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        // std::tolower is undefined for negative values, which a plain char can hold.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old value is saved before it is overwritten, since the next column needs it as
            // its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The registered names closest to a misspelt one: at most three, nearest first.
std::string nearest_types(const std::string& name) {
    std::vector<std::pair<std::size_t, std::string>> near;
    // Short names may differ by 2 edits, longer ones by a third of their length: 5 letters allow
    // 2, 12 letters allow 4.
    const std::size_t most = std::max<std::size_t>(2, name.size() / 3);
    for (const TypeInfo* type : all_types()) {
        const std::size_t d = distance(name, type->name);
        if (d <= most) near.emplace_back(d, type->name);
    }
    // A stable sort keeps types at the same distance in registry order, so the suggestion does not
    // vary.
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (near.empty()) return "no known type has a name like it";
    std::string out = "did you mean ";
    for (std::size_t i = 0; i < near.size() && i < 3; ++i)
        out += (i == 0                                           ? ""
                : i + 1 == std::min<std::size_t>(near.size(), 3) ? " or "
                                                                 : ", ") +
               near[i].second;
    return out + "?";
}

}  // namespace

const TypeInfo& type_named(const std::string& name) {
    const TypeInfo* type = pt::find_type(name);
    if (!type) fail("unknown component type " + in_quotes(name) + " (" + nearest_types(name) + ")");
    return *type;
}

// A derived component matches too, so asking for a base type gives the first component of any type
// derived from it, in the object's own order.
Component& component_of(GameObject& object, const TypeInfo& type) {
    for (const auto& c : object.components())
        if (is_of(*c, type)) return *c;
    fail("object " + in_quotes(object.path()) + " has no " + type.name);
}

const FieldInfo& field_of(const TypeInfo& type, const std::string& name) {
    const FieldInfo* field = type.find_field(name);
    if (!field)
        fail(type.name + " has no field " + in_quotes(name) +
             " (its fields: " + names_of(type.fields) + ")");
    return *field;
}

int int_arg(const std::string& word, const char* what) {
    auto value = parse_int(word);
    if (!value) fail(std::string(what) + " must be a whole number, not " + in_quotes(word));
    return *value;
}

float float_arg(const std::string& word, const char* what) {
    auto value = parse_float(word);
    if (!value) fail(std::string(what) + " must be a finite number, not " + in_quotes(word));
    return *value;
}

int count_arg(const std::string& word, const char* what) {
    auto value = parse_int(word);
    if (!value || *value < 0)
        fail(std::string(what) + " must be a whole number, 0 or more, not " + in_quotes(word));
    return *value;
}

float non_negative_arg(const std::string& word, const char* what) {
    auto value = parse_float(word);
    // Both cases share one message, and the value is read after the test that there is one.
    if (!value || *value < 0)
        fail(std::string(what) + " must be a finite number, 0 or more, not " + in_quotes(word));
    return *value;
}

nlohmann::json field_value(const FieldInfo& field, const std::string& word) {
    using nlohmann::json;
    // Returned before any parsing, so a text field set to 5 or true keeps the word and does not
    // become a number or a flag.
    if (std::string_view(field.codec->kind()) == "text") return word;
    // Copying and printing a value recurse; a value nested without end would overflow the stack.
    constexpr int max_depth = 32;
    struct TooDeep {};
    const auto depth_check = [](int depth, json::parse_event_t, json&) {
        // Throwing ends the parse at once; returning false would only drop the value and read on.
        if (depth > max_depth) throw TooDeep{};
        return true;
    };
    json value;
    try {
        // The last argument turns off the parser's own exceptions: a word that is not JSON comes
        // back as a discarded value and is taken as a string below.
        value = json::parse(word, depth_check, false);
    } catch (const TooDeep&) {
        fail("the value nests deeper than " + std::to_string(max_depth) + " levels");
    }
    if (value.is_discarded()) return json(word);
    return value;
}

}  // namespace pt::scenario
