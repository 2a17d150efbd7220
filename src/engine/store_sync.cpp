#include "engine/store_sync.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's sync (web/store.js), when the store's folder is IndexedDB's.
EM_JS(void, pawtown_store_committed, (), {
    if (Module.pawtownSyncStore) Module.pawtownSyncStore();
});
#endif

namespace pt::engine {

void store_committed() {
#ifdef __EMSCRIPTEN__
    pawtown_store_committed();
#endif
}

}  // namespace pt::engine
