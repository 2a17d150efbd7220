#include "engine/scene_file_edit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "engine/scene_file.h"

namespace pt::engine {
namespace {

using nlohmann::json;

// A value of the file and where its text lies, [begin, end); objects and arrays with theirs.
struct Node {
    char kind = 'v';  // '{' an object, '[' an array, 'v' anything else
    std::size_t begin = 0, end = 0;
    std::vector<std::pair<std::string, Node>> members;
    std::vector<Node> items;

    const Node* member(std::string_view key) const {
        for (const auto& [k, v] : members)
            if (k == key) return &v;
        return nullptr;
    }
    bool is_object() const { return kind == '{'; }
    bool is_array() const { return kind == '['; }
};

// Reads where each value of a JSON text lies. The text loaded a moment ago, so this only needs
// to be right about valid JSON; anything else is refused rather than guessed at.
class Scanner {
  public:
    explicit Scanner(const std::string& text) : s_(text) {}
    Node document() {
        Node n = value(0);
        space();
        if (i_ != s_.size()) fail("text after the end");
        return n;
    }

  private:
    char at() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void space() {
        while (i_ < s_.size() && std::strchr(" \t\r\n", s_[i_]) && s_[i_] != '\0') ++i_;
    }
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string("not valid JSON (") + what + " at byte " +
                                 std::to_string(i_) + ")");
    }
    std::size_t string_end() const {
        for (std::size_t j = i_ + 1; j < s_.size(); ++j) {
            if (s_[j] == '\\')
                ++j;
            else if (s_[j] == '"')
                return j + 1;
        }
        fail("an unfinished string");
    }
    std::string key() {
        if (at() != '"') fail("a key expected");
        const std::size_t end = string_end();
        std::string k = json::parse(s_.substr(i_, end - i_)).get<std::string>();
        i_ = end;
        return k;
    }
    Node value(int depth) {
        if (depth > 512) fail("nested too deep");
        space();
        Node n;
        n.begin = i_;
        const char c = at();
        if (c == '{' || c == '[') {
            n.kind = c;
            const char close = c == '{' ? '}' : ']';
            ++i_;
            space();
            if (at() == close) {
                ++i_;
            } else {
                for (;;) {
                    if (c == '{') {
                        space();
                        std::string k = key();
                        space();
                        if (at() != ':') fail("a colon expected");
                        ++i_;
                        n.members.emplace_back(std::move(k), value(depth + 1));
                    } else {
                        n.items.push_back(value(depth + 1));
                    }
                    space();
                    if (at() == ',') {
                        ++i_;
                        continue;
                    }
                    if (at() != close) fail("a comma or a closing bracket expected");
                    ++i_;
                    break;
                }
            }
        } else if (c == '"') {
            i_ = string_end();
        } else {
            while (i_ < s_.size() && !std::strchr(",]} \t\r\n", s_[i_])) ++i_;
            if (i_ == n.begin) fail("a value expected");
        }
        n.end = i_;
        return n;
    }

    const std::string& s_;
    std::size_t i_ = 0;
};

std::string name_of(const std::string& text, const Node& object) {
    const Node* name = object.member("name");
    if (!name || text[name->begin] != '"') return {};
    return json::parse(text.substr(name->begin, name->end - name->begin)).get<std::string>();
}

const Node* children_of(const Node& object) {
    const Node* c = object.member("children");
    return c && c->is_array() ? c : nullptr;
}

// By places, while the names along them match.
const Node* by_places(const std::string& text, const Node& roots, const SceneFileEdit& e) {
    if (e.places.size() != e.names.size() || e.names.empty()) return nullptr;
    const Node* list = &roots;
    const Node* found = nullptr;
    for (std::size_t k = 0; k < e.places.size(); ++k) {
        if (!list || e.places[k] < 0 || static_cast<std::size_t>(e.places[k]) >= list->items.size())
            return nullptr;
        const Node& o = list->items[static_cast<std::size_t>(e.places[k])];
        if (!o.is_object() || name_of(text, o) != e.names[k]) return nullptr;
        found = &o;
        list = children_of(o);
    }
    return found;
}

void by_path(const std::string& text, const Node& list, const std::vector<std::string>& names,
             std::size_t k, std::vector<const Node*>& out) {
    for (const Node& o : list.items) {
        if (!o.is_object() || name_of(text, o) != names[k]) continue;
        if (k + 1 == names.size()) {
            out.push_back(&o);
        } else if (const Node* c = children_of(o)) {
            by_path(text, *c, names, k + 1, out);
        }
    }
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : "/") + n;
    return out;
}

// The object of the file an edit is for: the object itself, or a placed template whose copy it
// is part of, with the edited object's path below the copy's root (`inside`).
struct Found {
    const Node* object = nullptr;
    std::string inside;
};

const Node* one_object(const std::string& text, const Node& roots, const SceneFileEdit& e,
                       std::size_t& how_many) {
    if (const Node* o = by_places(text, roots, e)) return o;
    std::vector<const Node*> found;
    if (!e.names.empty()) by_path(text, roots, e.names, 0, found);
    how_many = found.size();
    return found.size() == 1 ? found[0] : nullptr;
}

Found find_object(const std::string& text, const Node& doc, const SceneFileEdit& e,
                  std::string& why) {
    const Node* roots = doc.is_object() ? doc.member("objects") : nullptr;
    if (!roots || !roots->is_array()) {
        why = "the file has no list of objects";
        return {};
    }
    std::size_t how_many = 0;
    if (const Node* o = one_object(text, *roots, e, how_many)) return {o, ""};
    const std::string object = "object \"" + joined(e.names) + "\"";
    if (how_many > 1) {
        why = object + ": " + std::to_string(how_many) + " objects of the file have that path";
        return {};
    }
    // Inside a placed template: the nearest object along the path that the file has.
    for (std::size_t k = e.names.size() - 1; e.names.size() > 1 && k >= 1; --k) {
        SceneFileEdit prefix;
        prefix.names.assign(e.names.begin(), e.names.begin() + static_cast<long>(k));
        if (e.places.size() == e.names.size())
            prefix.places.assign(e.places.begin(), e.places.begin() + static_cast<long>(k));
        std::size_t n = 0;
        const Node* o = one_object(text, *roots, prefix, n);
        if (!o) continue;
        if (!o->member("template")) break;
        std::vector<std::string> rest(e.names.begin() + static_cast<long>(k), e.names.end());
        return {o, joined(rest)};
    }
    why = object + " is not in the file (the game made it while playing)";
    return {};
}

bool is_type(const std::string& text, const Node& entry, const std::string& type) {
    const Node* t = entry.is_object() ? entry.member("type") : nullptr;
    return t && text.compare(t->begin, t->end - t->begin, json(type).dump()) == 0;
}

// The entry of the object's "components" for the edited component, and how many entries of its
// type come before where it would be.
const Node* find_component(const std::string& text, const Node& object, const SceneFileEdit& e,
                           int& seen) {
    seen = 0;
    if (const Node* list = object.member("components"); list && list->is_array()) {
        for (const Node& c : list->items) {
            if (!is_type(text, c, e.component)) continue;
            if (seen == e.occurrence) return &c;
            ++seen;
        }
    }
    return nullptr;
}

// A placed template's change to one of its components, as new entries of "components": the
// entries of that type before it (a second entry changes the second component) and then it.
std::string component_entries(const SceneFileEdit& e, int seen, const std::string& value) {
    std::string out;
    for (int i = seen; i < e.occurrence; ++i)
        out += "{\"type\": " + json(e.component).dump() + "}, ";
    return out + "{\"type\": " + json(e.component).dump() + ", \"fields\": {" + json(e.key).dump() +
           ": " + value + "}}";
}

// Puts `"key": value` into an object of the file: over the old value when it is there, else
// after `after` (a member's value), else as the object's first member.
void put(std::string& text, const Node& object, const std::string& key, const std::string& value,
         const Node* after) {
    if (const Node* old = object.member(key)) {
        text.replace(old->begin, old->end - old->begin, value);
        return;
    }
    const std::string pair = json(key).dump() + ": " + value;
    if (!after && !object.members.empty()) after = &object.members.back().second;
    if (after)
        text.insert(after->end, ", " + pair);
    else
        text.insert(object.begin + 1, pair);
}

std::string number_text(const json& v) {
    if (!v.is_number_float()) return v.dump();
    const double d = v.get<double>();
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e15)
        return std::to_string(static_cast<long long>(d));
    return v.dump();
}

// Makes the edit on one object of the file (`where` names it in messages). A placed template's
// copy, or an object inside one, gets a change of a component it does not change yet; any
// other object's component is in the file or was added by the game.
std::string change(std::string& text, const Node& object, const SceneFileEdit& e, bool placed,
                   const std::string& where) {
    const std::string value = scene_text(e.value);
    if (e.component.empty()) {
        // An object's own keys go after its name, where the files keep them.
        put(text, object, e.key, value, object.member("name"));
        return "";
    }
    int seen = 0;
    const Node* component = find_component(text, object, e, seen);
    if (!component) {
        if (!placed)
            return where + " has no component " + e.component +
                   (e.occurrence > 0 ? " #" + std::to_string(e.occurrence + 1) : "") +
                   " in the file (the game added it while playing)";
        const Node* list = object.member("components");
        if (list && !list->is_array()) return where + ": its \"components\" is not a list";
        if (!list)
            put(text, object, "components", "[" + component_entries(e, seen, value) + "]", nullptr);
        else if (list->items.empty())
            text.insert(list->begin + 1, component_entries(e, seen, value));
        else
            text.insert(list->items.back().end, ", " + component_entries(e, seen, value));
        return "";
    }
    if (const Node* fields = component->member("fields")) {
        if (!fields->is_object())
            return where + ", component " + e.component + ": its \"fields\" is not an object";
        put(text, *fields, e.key, value, nullptr);
    } else {
        put(text, *component, "fields", "{" + json(e.key).dump() + ": " + value + "}", nullptr);
    }
    return "";
}

// A placed template as a new last root. The text between the last two roots (or between the
// list's bracket and its only root) separates it, so the file keeps its own line breaks.
std::string add_placed(std::string& text, const Node& doc, const SceneFileEdit& e) {
    const Node* roots = doc.is_object() ? doc.member("objects") : nullptr;
    if (!roots || !roots->is_array()) return "the file has no list of objects";
    if (e.names.size() != 1) return "a placed template is a root object, with one name";
    for (const Node& o : roots->items)
        if (o.is_object() && name_of(text, o) == e.names[0])
            return "object \"" + e.names[0] + "\" is already in the file";
    const std::string placed = "{\"name\": " + json(e.names[0]).dump() +
                               ", \"template\": " + json(e.template_name).dump() +
                               ", \"position\": " + scene_text(e.value) + "}";
    const auto& items = roots->items;
    if (items.empty()) {
        text.insert(roots->begin + 1, placed);
        return "";
    }
    std::string gap;
    if (items.size() >= 2)
        gap = text.substr(items[items.size() - 2].end,
                          items.back().begin - items[items.size() - 2].end);
    else if (items[0].begin > roots->begin + 1)
        gap = "," + text.substr(roots->begin + 1, items[0].begin - roots->begin - 1);
    else
        gap = ", ";
    text.insert(items.back().end, gap + placed);
    return "";
}

}  // namespace

std::string scene_text(const json& value) {
    if (value.is_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < value.size(); ++i)
            out += (i ? ", " : "") + scene_text(value[i]);
        return out + "]";
    }
    if (value.is_object()) {
        std::string out = "{";
        bool first = true;
        for (const auto& [k, v] : value.items()) {
            out += (first ? "" : ", ") + json(k).dump() + ": " + scene_text(v);
            first = false;
        }
        return out + "}";
    }
    if (value.is_number()) return number_text(value);
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string apply_edit(std::string& text, const SceneFileEdit& e) {
    try {
        const Node doc = Scanner(text).document();
        if (!e.template_name.empty()) return add_placed(text, doc, e);
        std::string why;
        const Found found = find_object(text, doc, e, why);
        if (!found.object) return why;
        const Node& object = *found.object;
        const std::string where = "object \"" + joined(e.names) + "\"";
        const bool placed = object.member("template") != nullptr;
        if (found.inside.empty()) return change(text, object, e, placed, where);
        // An object inside a placed copy is changed under the copy's "overrides".
        const Node* overrides = object.member("overrides");
        if (overrides && !overrides->is_object())
            return where + ": its placed template's \"overrides\" is not an object";
        const Node* inside = overrides ? overrides->member(found.inside) : nullptr;
        if (inside) {
            if (!inside->is_object()) return where + ": its override is not an object";
            return change(text, *inside, e, true, where);
        }
        const std::string value = scene_text(e.value);
        const std::string keys = e.component.empty()
                                     ? "{" + json(e.key).dump() + ": " + value + "}"
                                     : "{\"components\": [" + component_entries(e, 0, value) + "]}";
        if (overrides)
            put(text, *overrides, found.inside, keys, nullptr);
        else
            put(text, object, "overrides", "{" + json(found.inside).dump() + ": " + keys + "}",
                nullptr);
        return "";
    } catch (const std::exception& ex) {
        return ex.what();
    }
}

std::string save_edits(const std::string& file, const std::vector<SceneFileEdit>& edits,
                       std::vector<std::string>& skipped) {
    namespace fs = std::filesystem;
    std::ifstream in(file, std::ios::binary);
    if (!in) return file + ": cannot be read";
    std::ostringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    // A file that is no longer JSON (being edited elsewhere) keeps the edits for a later save.
    try {
        Scanner(text).document();
    } catch (const std::exception& ex) {
        return file + ": " + ex.what();
    }
    const std::string before = text;
    for (const SceneFileEdit& e : edits)
        if (std::string why = apply_edit(text, e); !why.empty()) skipped.push_back(why);
    if (text == before) return "";  // nothing to write: the file stays as it is
    try {
        parse_content(text, file);  // what is written must still load
    } catch (const std::exception& ex) {
        return std::string("not saved: ") + ex.what();
    }

    // A new file beside the old one, with its permissions, then renamed over it.
    const fs::path target(file);
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) return file + ": cannot write beside it: " + std::strerror(errno);
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
    std::size_t done = 0;
    int err = 0;
    while (!err && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            err = n < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(n);
    }
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && std::rename(temp.c_str(), file.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        return file + ": not saved: " + std::strerror(err);
    }
    return "";
}

}  // namespace pt::engine
