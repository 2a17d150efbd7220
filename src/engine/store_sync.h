// Where a committed write of the settings store still has to reach lasting storage. On the
// desktop the file is on the disk when SQLite commits, and nothing is done. In the browser the
// files live in memory and the store's folder is kept in IndexedDB: after each commit the folder
// is copied there (the page's web/store.js; copies run one at a time, and one asked for while
// another runs follows it, so the last commit always reaches IndexedDB).
#pragma once

namespace pt::engine {

void store_committed();

}  // namespace pt::engine
