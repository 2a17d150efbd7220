// Work done off the main thread: reading and parsing a scene file for an asynchronous load, the
// ad stand-in's initialisation handler. On the desktop it runs on a thread of its own at once.
// The browser build has no threads: there the same work runs on the main thread when its
// result is waited for, which the engine does at a fixed frame either way, so what the game
// sees happens in the same frames and the same order on both.
#pragma once

#include <future>
#include <utility>

namespace pt::engine {

#ifdef __EMSCRIPTEN__
inline constexpr std::launch background_launch = std::launch::deferred;
#else
inline constexpr std::launch background_launch = std::launch::async;
#endif

// Starts `work` as this build runs background work; its result is the future's.
template <class Work>
auto in_background(Work&& work) {
    return std::async(background_launch, std::forward<Work>(work));
}

}  // namespace pt::engine
