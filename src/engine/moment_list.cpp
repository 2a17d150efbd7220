#include "engine/moment_list.h"

#include <algorithm>

#include "engine/world.h"

namespace pt::engine {

// Index of the first item whose serial is not below `serial`.
std::size_t MomentList::position(std::uint64_t serial) const {
    return static_cast<std::size_t>(std::lower_bound(serials_.begin(), serials_.end(), serial) -
                                    serials_.begin());
}

void MomentList::add(Behaviour& b) {
    const std::size_t at = position(b.serial_);
    if (at < serials_.size() && serials_[at] == b.serial_) {
        // Still has its place (a hole since it left): a pass in progress reaches it if its turn
        // has not come yet, as if it had never left.
        if (!items_[at]) {
            items_[at] = &b;
            --holes_;
        }
        return;
    }
    if (running_ && b.serial_ < bound_ && at_ && b.serial_ > at_->serial_) {
        add_late(b, at);
        return;
    }
    incoming_.push_back({b.serial_, b.id()});
}

// Due later in the pass in progress: kept sorted, largest serial first, once each.
void MomentList::add_late(Behaviour& b, std::size_t at) {
    auto it = late_.begin();
    while (it != late_.end() && it->serial > b.serial_) ++it;
    if (it != late_.end() && it->serial == b.serial_) return;
    late_.insert(it, {b.serial_, b.id()});
    if (at < stop_) stop_ = at;
}

void MomentList::remove(Behaviour& b) {
    // Waiting entries (incoming_, late_) are checked again before they are used.
    const std::size_t at = position(b.serial_);
    if (at < serials_.size() && serials_[at] == b.serial_ && items_[at]) {
        items_[at] = nullptr;
        ++holes_;
    }
}

Behaviour* MomentList::resolve(const Pending& p) const {
    auto* b = static_cast<Behaviour*>(world_.find_component(p.id));  // only behaviours are listed
    return b && wants_(*b) ? b : nullptr;
}

void MomentList::fault(Behaviour* b, const char* moment, const std::exception& e) const {
    world_.report_fault(b, moment, e);
}

// Folds newcomers in and squeezes holes out, before a pass begins.
void MomentList::prepare() {
    if (incoming_.empty()) {
        if (holes_ > 0 && holes_ * 2 >= items_.size()) compact();
        return;
    }
    fresh_.clear();
    for (const Pending& p : incoming_) {
        Behaviour* b = resolve(p);
        if (!b) continue;
        const std::size_t at = position(p.serial);
        if (at < serials_.size() && serials_[at] == p.serial) {
            if (!items_[at]) {
                items_[at] = b;
                --holes_;
            }
            continue;
        }
        fresh_.push_back(p);
    }
    incoming_.clear();
    if (fresh_.empty()) {
        if (holes_ > 0 && holes_ * 2 >= items_.size()) compact();
        return;
    }
    std::sort(fresh_.begin(), fresh_.end(),
              [](const Pending& a, const Pending& b) { return a.serial < b.serial; });
    fresh_.erase(
        std::unique(fresh_.begin(), fresh_.end(),
                    [](const Pending& a, const Pending& b) { return a.serial == b.serial; }),
        fresh_.end());
    if (holes_ == 0 && (serials_.empty() || fresh_.front().serial > serials_.back())) {
        // The usual case: behaviours newer than every listed one.
        for (const Pending& p : fresh_) {
            items_.push_back(static_cast<Behaviour*>(world_.find_component(p.id)));
            serials_.push_back(p.serial);
        }
        return;
    }
    merged_items_.clear();
    merged_serials_.clear();
    std::size_t i = 0, j = 0;
    while (i < items_.size() || j < fresh_.size()) {
        if (j == fresh_.size() || (i < items_.size() && serials_[i] < fresh_[j].serial)) {
            if (items_[i]) {
                merged_items_.push_back(items_[i]);
                merged_serials_.push_back(serials_[i]);
            }
            ++i;
        } else {
            merged_items_.push_back(static_cast<Behaviour*>(world_.find_component(fresh_[j].id)));
            merged_serials_.push_back(fresh_[j].serial);
            ++j;
        }
    }
    items_.swap(merged_items_);
    serials_.swap(merged_serials_);
    holes_ = 0;
}

void MomentList::compact() {
    std::size_t out = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]) continue;
        items_[out] = items_[i];
        serials_[out] = serials_[i];
        ++out;
    }
    items_.resize(out);
    serials_.resize(out);
    holes_ = 0;
}

}  // namespace pt::engine
