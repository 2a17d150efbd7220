// What the sanitizer build (preset asan) needs of the engine so that its reports speak of our
// code only. Outside that build these do nothing.
#pragma once

namespace pt::engine {

// Keeps every library loaded so far mapped until the process ends. The leak checker reports
// at the very end, after the GL driver's own exit handler has unloaded the driver; its leaks
// would then show frames of no library, which no suppression can tell from ours. The window
// calls this once its GL context has loaded the driver.
void keep_libraries_for_leak_reports();

}  // namespace pt::engine
