// Starts the game in the page: checks what the browser must have, opens the save, loads the
// game and its font with a progress bar, and saves the run whenever the page goes to the
// background or away.
(function () {
  'use strict';

  const loading = document.getElementById('loading');
  const fill = document.getElementById('fill');
  const status = document.getElementById('status');
  const notice = document.getElementById('notice');
  const canvas = document.getElementById('canvas');
  const started = performance.now();
  const SETTINGS_KEY = 'quellmark-settings';

  // What tests and a curious player can reach from the console.
  const page = (window.quellmark = { module: null, store: null, firstFrameMs: null, failed: null,
    notices: [] });

  function fail(text) {
    page.failed = text;
    loading.hidden = true;
    document.getElementById('message-text').textContent = text;
    document.getElementById('message').hidden = false;
  }

  // The import box: a code pasted or a .qmsave file picked goes to the game, which shows the
  // run it holds (or why it cannot be imported) in its menu.
  const importBox = document.getElementById('import');
  const importCode = document.getElementById('import-code');
  const importFile = document.getElementById('import-file');
  // A code is a few kilobytes; the game is handed no more than this of anything.
  const MOST_CODE = 65536;
  function offerCode(text) {
    importBox.hidden = true;
    importCode.value = '';
    importFile.value = '';
    if (page.module) page.module.ccall('qm_web_offer_code', null, ['string'],
      [String(text).slice(0, MOST_CODE)]);
  }
  document.getElementById('import-read').addEventListener('click', () => offerCode(importCode.value));
  document.getElementById('import-cancel').addEventListener('click', () => (importBox.hidden = true));
  importFile.addEventListener('change', () => {
    const file = importFile.files && importFile.files[0];
    if (file) file.slice(0, MOST_CODE).text().then(offerCode, () => offerCode(''));
  });
  // Typing and pasting belong to the box, not to the game under it.
  for (const type of ['keydown', 'keyup', 'keypress'])
    importBox.addEventListener(type, (e) => e.stopPropagation());

  // The page's own words (its paste box) in the game's language: each element keeps the
  // game's text it was written with, and asks the game how to show it.
  function translatePage() {
    if (!page.module || page.failed) return;
    const show = (text) => page.module.ccall('qm_web_text', 'string', ['string'], [text]);
    for (const el of document.querySelectorAll('[data-text]')) {
      if (!el.dataset.text) el.dataset.text = el.textContent;
      el.textContent = show(el.dataset.text);
    }
    for (const el of document.querySelectorAll('[data-placeholder]')) {
      if (!el.dataset.placeholder) el.dataset.placeholder = el.placeholder;
      el.placeholder = show(el.dataset.placeholder);
    }
    const code = page.module.ccall('qm_web_language', 'string', [], []);
    document.documentElement.lang = code === 'zh' ? 'zh-Hans' : code;
  }

  function showNotice(text) {
    page.notices.push(text);
    notice.textContent = text;
    notice.hidden = false;
    clearTimeout(showNotice.timer);
    showNotice.timer = setTimeout(() => (notice.hidden = true), 12000);
  }
  notice.addEventListener('click', () => (notice.hidden = true));

  // Fetches every file at once and moves the bar by the bytes that arrived.
  async function fetchAll(names) {
    const got = new Map(names.map((n) => [n, { loaded: 0, total: 0 }]));
    const draw = () => {
      let loaded = 0, total = 0;
      for (const p of got.values()) {
        loaded += p.loaded;
        total += p.total || p.loaded;
      }
      fill.style.width = total ? Math.round((100 * loaded) / total) + '%' : '0';
    };
    const one = async (name) => {
      const response = await fetch(name);
      if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
      const p = got.get(name);
      p.total = Number(response.headers.get('Content-Length')) || 0;
      if (!response.body || !response.body.getReader) {
        const all = new Uint8Array(await response.arrayBuffer());
        p.loaded = all.length;
        draw();
        return all;
      }
      const reader = response.body.getReader();
      const parts = [];
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        p.loaded += value.length;
        draw();
      }
      const all = new Uint8Array(p.loaded);
      let at = 0;
      for (const part of parts) {
        all.set(part, at);
        at += part.length;
      }
      return all;
    };
    return Promise.all(names.map(one));
  }

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error('cannot load ' + src));
      document.body.appendChild(s);
    });
  }

  function hasWebGL() {
    try {
      const c = document.createElement('canvas');
      return !!(c.getContext('webgl2') || c.getContext('webgl'));
    } catch (e) {
      return false;
    }
  }

  // The edges a notch, a rounded corner or the home bar take, as CSS gives them: the game
  // keeps its controls inside. A test can set its own.
  const probe = document.createElement('div');
  probe.style.cssText = 'position:fixed;left:0;top:0;visibility:hidden;pointer-events:none;' +
    'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) ' +
    'env(safe-area-inset-left)';
  document.body.appendChild(probe);
  let safeOverride = null;
  function sendSafeArea() {
    if (!page.module || page.failed) return;
    const s = getComputedStyle(probe);
    const edges = safeOverride ||
      [s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft].map((v) => parseFloat(v) || 0);
    page.module._qm_web_set_safe_area(edges[0], edges[1], edges[2], edges[3]);
  }
  page.setSafeArea = (top, right, bottom, left) => {
    safeOverride = [top, right, bottom, left];
    sendSafeArea();
  };
  window.addEventListener('resize', sendSafeArea);
  window.addEventListener('orientationchange', sendSafeArea);

  // Some private modes throw on the mere access.
  function storage() {
    try {
      return window.localStorage || null;
    } catch (e) {
      return null;
    }
  }

  async function start() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
      return fail('This browser cannot run Quellmark: it has no WebAssembly. A current Chrome, ' +
        'Firefox, Safari or Edge plays it.');
    let idb = null;
    try {
      idb = window.indexedDB || null;
    } catch (e) {
      idb = null; // some private modes throw on the mere access
    }
    const store = new QuellmarkStore.SaveStore({
      indexedDB: idb,
      locks: navigator.locks,
      localStorage: storage(),
      now: () => new Date(),
      onError: (text) => console.error('quellmark: ' + text),
      // The game's red band shows that saving fails (it asks the store every frame); the
      // page says why.
      onProblem: (text) => {
        if (text) showNotice('Quellmark: ' + text);
      },
    });
    page.store = store;
    let opened;
    try {
      status.textContent = 'Opening the save…';
      opened = await store.open();
      page.opened = opened;
    } catch (e) {
      return fail(e instanceof QuellmarkStore.StoreError ? e.message : 'Quellmark cannot open ' +
        'its save: ' + (e && e.message ? e.message : e));
    }

    if ('serviceWorker' in navigator && location.protocol !== 'file:')
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no offline copy:', e));

    status.textContent = 'Loading…';
    let wasm, font;
    try {
      [wasm, font] = await Promise.all([fetchAll(['quellmark.wasm', 'quellmark.ttf']),
        loadScript('quellmark.js')]).then(([files]) => files);
    } catch (e) {
      return fail('Quellmark could not be loaded (' + (e && e.message ? e.message : e) + '). ' +
        'Check the connection and reload the page.');
    }
    status.textContent = 'Starting…';

    // ?lang=en shows the game in English for this visit; the menu's settings keep a choice.
    // The browser's own language is not followed: the game's texts are Chinese first, and the
    // default settings show it as it is.
    const lang = new URLSearchParams(location.search).get('lang');
    const module = {
      canvas,
      arguments: lang && /^[a-z]{2,3}$/.test(lang) ? ['--lang', lang] : [],
      wasmBinary: wasm,
      qmOpened: opened,
      qmStore: store,
      // Without WebGL the game draws in software at the canvas's CSS size; a larger canvas
      // would show the picture in its corner while taps follow the whole.
      qmMaxPixelRatio: hasWebGL() ? 2 : 1,
      qmFailed: fail,
      qmNotice: showNotice,
      // 导出存档: the code to the clipboard and as a .qmsave file to the downloads.
      qmExport: (code, fileName) => {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([code + '\n'], { type: 'application/octet-stream' }));
        link.download = fileName;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
        const copied = (ok) => page.module && page.module._qm_web_save_note(ok ? 1 : 0);
        // Answered after the game has shown its panel, even where there is no clipboard.
        const clip = navigator.clipboard && navigator.clipboard.writeText ?
          navigator.clipboard.writeText(code) : Promise.reject(new Error('no clipboard'));
        clip.then(() => copied(true), () => copied(false));
      },
      // 导入存档: the paste box and the file picker.
      qmImport: () => {
        importBox.hidden = false;
        importCode.focus();
      },
      qmStarted: () => {
        page.firstFrameMs = performance.now() - started;
        loading.hidden = true;
      },
      // The player's settings are no part of the run: they live in localStorage, not in the
      // save.
      qmSettingsSaved: (text) => {
        try {
          localStorage.setItem(SETTINGS_KEY, text);
        } catch (e) {
          console.error('quellmark: the settings were not kept: ' + e);
        }
        translatePage();
      },
      // Settings that did not read are kept as they were, under a name with the time.
      qmSettingsKeptAside: (name, text, problem) => {
        const stamp = name.slice(name.lastIndexOf('.damaged-') + 1);
        if (text !== null) {
          try {
            localStorage.setItem(SETTINGS_KEY + '.' + stamp, text);
          } catch (e) {
            console.error('quellmark: the damaged settings were not kept: ' + e);
          }
        }
        showNotice('The settings could not be read and are back to their defaults; the old ' +
          'ones are kept as ' + SETTINGS_KEY + '.' + stamp + ' (' + problem + ')');
      },
      preRun: [(m) => {
        m.FS.writeFile('/quellmark.ttf', font);
        let settings = null;
        try {
          settings = localStorage.getItem(SETTINGS_KEY);
        } catch (e) { /* no storage: the defaults */ }
        if (settings !== null) m.FS.writeFile('/settings.ini', settings);
      }],
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    };
    try {
      page.module = await createQuellmark(module);
    } catch (e) {
      return fail('Quellmark stopped while starting: ' + (e && e.message ? e.message : e));
    }

    sendSafeArea();
    translatePage();

    // The phone's "app goes to the background", a reload, a closed tab: save now.
    const save = () => {
      if (page.module && !page.failed) page.module._qm_web_save();
    };
    document.addEventListener('visibilitychange', () => {
      const hidden = document.visibilityState === 'hidden';
      if (page.module && !page.failed) page.module._qm_web_page_hidden(hidden ? 1 : 0);
      if (hidden) save();
      // Back from the background, where timers sleep: is the save still this tab's?
      else store.renew();
    });
    window.addEventListener('pagehide', () => {
      save();
      // After the save's write, so the next tab finds it in place.
      store.release();
    });
  }

  // Texts the game hands out are the caller's to free.
  const taken = (ptr) => {
    if (!ptr) return null;
    const text = page.module.UTF8ToString(ptr);
    page.module._free(ptr);
    return JSON.parse(text);
  };
  // The dump the headless runner prints, where a button lies (CSS pixels from the canvas's
  // corner) and every control and text the screen shows with its size: for tests.
  page.dump = () => (page.module ? taken(page.module._qm_web_dump()) : null);
  page.layout = () => (page.module ? taken(page.module._qm_web_layout()) : null);
  // The game's own work in each frame since the last call: {frames, ms: [...]}.
  page.frameWork = () => (page.module ? taken(page.module._qm_web_frame_work()) : null);
  page.button = (name) =>
    page.module ? taken(page.module.ccall('qm_web_button', 'number', ['string'], [name])) : null;

  // Pinch and double-tap zoom stay out of the game on browsers that ignore the viewport.
  document.addEventListener('gesturestart', (e) => e.preventDefault());
  document.addEventListener('dblclick', (e) => e.preventDefault());
  document.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });

  start();
})();
