#include "platform/activation.h"

namespace pt {

PT_COMPONENT(Activation)

}  // namespace pt
