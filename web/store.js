// The settings store's folder in the browser: /store, kept in IndexedDB (emscripten's IDBFS).
// Before the game starts its files are read back from IndexedDB; after each committed write
// the engine calls Module.pawtownSyncStore, which copies the folder there again. Where the
// browser refuses IndexedDB (a private window), the game plays on a store in memory, and the
// page is told once through Module.onStoreInMemory.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  const state = { lasting: false, syncing: false, again: false, failed: false };
  Module.pawtownStoreState = state;
  const inMemory = function (why) {
    state.lasting = false;
    if (Module.onStoreInMemory) Module.onStoreInMemory(why);
  };
  try {
    FS.mkdir('/store');
    if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
    FS.mount(IDBFS, {}, '/store');
  } catch (e) {
    inMemory(String(e && e.message ? e.message : e));
    return;
  }
  addRunDependency('pawtown-store');
  FS.syncfs(true, function (error) {
    if (error) {
      try { FS.unmount('/store'); } catch (e) { /* already gone */ }
      inMemory(String(error && error.message ? error.message : error));
    } else {
      state.lasting = true;
    }
    removeRunDependency('pawtown-store');
  });
});

// One copy to IndexedDB at a time; a commit during a copy asks for one more after it.
Module.pawtownSyncStore = function () {
  const state = Module.pawtownStoreState;
  if (!state || !state.lasting) return;
  if (state.syncing) {
    state.again = true;
    return;
  }
  state.syncing = true;
  const run = function () {
    FS.syncfs(false, function (error) {
      if (error && !state.failed) {
        state.failed = true;  // told once: the game goes on, what is written stays in memory
        console.warn('pawtown: the settings could not be kept in this browser: ' + error);
      }
      if (state.again) {
        state.again = false;
        run();
      } else {
        state.syncing = false;
      }
    });
  };
  run();
};

// Whether the store's folder is kept (0: the game plays on a store in memory).
Module.pawtownStoreLasts = function () {
  return Module.pawtownStoreState && Module.pawtownStoreState.lasting ? 1 : 0;
};
