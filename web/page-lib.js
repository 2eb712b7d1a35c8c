// What the game tells the page (app/web/WebMain.cpp), and the cap on the pixel ratio: a phone's
// ratio of 3 would make the canvas nine times the pixels of its CSS size, more than a phone's
// GPU fills at 60 frames a second, for little the eye can see.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio: function () {
    var ratio = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    return Math.min(ratio, Module['qmMaxPixelRatio'] || 2);
  },
  qm_page_failed: function (message) {
    Module['qmFailed'](UTF8ToString(message));
  },
  qm_page_notice: function (message) {
    Module['qmNotice'](UTF8ToString(message));
  },
  // SDL's browser audio calls these two from its own JS; emscripten's packaged SDL asks for
  // them itself, ours is built from source, so the page asks for them here.
  qm_page_started__deps: ['$autoResumeAudioContext', '$dynCall'],
  qm_page_started: function () {
    Module['qmStarted']();
  },
  // The game's menu opened (1) or closed (0): the screen may go dark while it is open.
  qm_page_menu: function (open) {
    Module['qmMenu'](open !== 0);
  },
  // The player chose to save and quit; the run was handed to the save.
  qm_page_quit: function () {
    Module['qmQuit']();
  },
  qm_page_export: function (code, fileName) {
    Module['qmExport'](UTF8ToString(code), UTF8ToString(fileName));
  },
  qm_page_import: function () {
    Module['qmImport']();
  },
  qm_page_settings_saved: function (path) {
    Module['qmSettingsSaved'](FS.readFile(UTF8ToString(path), { encoding: 'utf8' }));
  },
  qm_page_settings_kept_aside: function (path, problem) {
    var name = UTF8ToString(path);
    var text = null;
    try {
      text = FS.readFile(name, { encoding: 'utf8' });
    } catch (e) { /* none was moved: only the message */ }
    Module['qmSettingsKeptAside'](name, text, UTF8ToString(problem));
  },
});
