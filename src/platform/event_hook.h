// Event hooks: ordered lists of bound calls (target object, component type, operation,
// optional argument) set in scene files. Invoking a hook calls each in order; a target that
// no longer exists is skipped with a log line.
#pragma once

#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/reflect.h"

namespace pt {

struct BoundCall {
    Ref<GameObject> target;
    const TypeInfo* type = nullptr;
    const OpInfo* op = nullptr;
    Value arg;
};

class EventHook {
  public:
    void invoke() const;
    void add(BoundCall call) { calls_.push_back(std::move(call)); }
    void clear() { calls_.clear(); }
    const std::vector<BoundCall>& calls() const { return calls_; }
    std::vector<BoundCall>& calls() { return calls_; }

  private:
    std::vector<BoundCall> calls_;
};

}  // namespace pt
