// A field value that cannot be read from a scene file: where inside the field the fault is
// ("[2]", ".speed", or nothing for the field itself) and why. Nested codecs (arrays, records)
// add their step to the front, so the loader can name the exact spot: field "Levels[2].coins".
#pragma once

#include <string>

#include "engine/field_codec.h"

namespace pt::engine {

class FieldError : public LoadError {
  public:
    explicit FieldError(std::string reason, std::string where = {})
        : LoadError(where.empty() ? reason : where + ": " + reason),
          reason_(std::move(reason)),
          where_(std::move(where)) {}

    const std::string& reason() const { return reason_; }
    const std::string& where() const { return where_; }
    // The same fault seen from the enclosing value: "[2]" + ".speed".
    FieldError inside(const std::string& step) const { return FieldError(reason_, step + where_); }

  private:
    std::string reason_;
    std::string where_;
};

}  // namespace pt::engine
