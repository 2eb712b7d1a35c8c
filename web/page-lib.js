// What the game tells the page (app/WebMain.cpp), and the cap on the pixel ratio: a phone's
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
  qm_page_started: function () {
    Module['qmStarted']();
  },
});
