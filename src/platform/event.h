// Events raised from code with an argument, for handlers that register from code. Each
// handler belongs to a component: registering again for the same owner and key replaces the
// earlier registration, and handlers of destroyed owners are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/handle.h"

namespace pt {

namespace detail {
// Runs a handler with the scene-fault guard of its owner: a fault in one handler is logged
// naming the owner and ends that handler only.
void call_handler(Id owner, const std::function<void()>& call);
}  // namespace detail

template <class Arg>
class Event {
  public:
    using Handler = std::function<void(Arg)>;

    // The owner must be a live component; a handler whose owner is gone is never called.
    void add(Id owner, std::string key, Handler h) {
        for (auto& e : entries_) {
            if (e.owner == owner && e.key == key) {
                e.handler = std::move(h);
                return;
            }
        }
        entries_.push_back({owner, std::move(key), std::move(h), ++serial_});
    }
    void remove(Id owner, const std::string& key) {
        std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner && e.key == key; });
    }
    // Calls every handler whose owner still exists, in registration order. Handlers may add
    // and remove handlers while it runs: one removed before its turn is not called, one added
    // waits for the next raise, one replaced is called in its new form.
    void raise(Arg arg) {
        std::erase_if(entries_,
                      [](const Entry& e) { return detail::find_component(e.owner) == nullptr; });
        std::vector<std::uint64_t> order;
        order.reserve(entries_.size());
        for (const auto& e : entries_) order.push_back(e.serial);
        for (std::uint64_t serial : order) {
            const Entry* entry = nullptr;
            for (const auto& e : entries_)
                if (e.serial == serial) entry = &e;
            if (!entry || !detail::find_component(entry->owner)) continue;
            // A copy: the handler may replace or remove itself, or add others, while it runs.
            Handler handler = entry->handler;
            const Id owner = entry->owner;
            detail::call_handler(owner, [&] { handler(arg); });
        }
    }
    std::size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        Id owner;
        std::string key;
        Handler handler;
        std::uint64_t serial = 0;
    };
    std::vector<Entry> entries_;
    std::uint64_t serial_ = 0;
};

}  // namespace pt
