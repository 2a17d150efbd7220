// The engine's own component types. The type registry calls this once, before it answers its
// first question; nothing else needs to.
#pragma once

namespace pt::engine {

void register_engine_components();

}  // namespace pt::engine
