// The game's side of the browser save (platform/web/BrowserStore.cpp). The page opens the
// save before the game starts and hands it over as Module.qmOpened ({record, notices} or
// {error}); Module.qmStore is the SaveStore from store.js that writes it.
mergeInto(LibraryManager.library, {
  qm_store_opened: function () {
    var opened = Module['qmOpened'] || { error: 'the page opened no save' };
    return allocateUTF8(JSON.stringify(opened));
  },
  qm_store_write: function (record, saveMoment) {
    Module['qmStore'].write(JSON.parse(UTF8ToString(record)), saveMoment !== 0);
  },
  // The game is ending in order (the page goes away, or the player quits): the newest write
  // starts now, and a copy is kept at once for a page that will not live to see it land.
  qm_store_flush: function () {
    Module['qmStore'].flush();
    Module['qmStore'].keepNewest();
  },
  // Asked every frame: nothing is made while saving works.
  qm_store_problem: function () {
    var problem = Module['qmStore'].problem;
    return problem ? allocateUTF8(problem) : 0;
  },
  // An import: returns the name the replaced record is kept under ("" when there was none).
  qm_store_replace: function (record) {
    return allocateUTF8(Module['qmStore'].replace(JSON.parse(UTF8ToString(record))));
  },
});
