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

    const module = {
      canvas,
      wasmBinary: wasm,
      qmOpened: opened,
      qmStore: store,
      qmMaxPixelRatio: 2,
      qmFailed: fail,
      qmNotice: showNotice,
      qmStarted: () => {
        page.firstFrameMs = performance.now() - started;
        loading.hidden = true;
      },
      // The player's settings (the sound switch) are no part of the run: they live in
      // localStorage, not in the save.
      qmSettingsSaved: (text) => {
        try {
          localStorage.setItem(SETTINGS_KEY, text);
        } catch (e) {
          console.error('quellmark: the settings were not kept: ' + e);
        }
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

    // The phone's "app goes to the background", a reload, a closed tab: save now.
    const save = () => {
      if (page.module && !page.failed) page.module._qm_web_save();
    };
    document.addEventListener('visibilitychange', () => {
      const hidden = document.visibilityState === 'hidden';
      if (page.module && !page.failed) page.module._qm_web_page_hidden(hidden ? 1 : 0);
      if (hidden) save();
    });
    window.addEventListener('pagehide', save);
  }

  // Texts the game hands out are the caller's to free.
  const taken = (ptr) => {
    if (!ptr) return null;
    const text = page.module.UTF8ToString(ptr);
    page.module._free(ptr);
    return JSON.parse(text);
  };
  // The dump the headless runner prints, and where a button lies on the 720 x 1280 canvas:
  // for tests.
  page.dump = () => (page.module ? taken(page.module._qm_web_dump()) : null);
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
