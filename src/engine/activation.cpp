#include "platform/activation.h"

namespace pt {}  // namespace pt
