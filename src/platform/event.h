// Events raised from code with an argument, for handlers that register from code. Each
// handler belongs to a component: registering again for the same owner and key replaces the
// earlier registration, and handlers of destroyed owners are dropped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/handle.h"

namespace pt {

template <class Arg>
class Event {
public:
    using Handler = std::function<void(Arg)>;

    void add(Id owner, std::string key, Handler h) {
        for (auto& e : entries_) {
            if (e.owner == owner && e.key == key) {
                e.handler = std::move(h);
                return;
            }
        }
        entries_.push_back({owner, std::move(key), std::move(h)});
    }
    void remove(Id owner, const std::string& key) {
        std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner && e.key == key; });
    }
    // Calls every handler whose owner still exists, in registration order.
    void raise(Arg arg) {
        std::erase_if(entries_, [](const Entry& e) { return detail::find_component(e.owner) == nullptr; });
        auto snapshot = entries_;
        for (auto& e : snapshot)
            if (detail::find_component(e.owner)) e.handler(arg);
    }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Id owner;
        std::string key;
        Handler handler;
    };
    std::vector<Entry> entries_;
};

}  // namespace pt
