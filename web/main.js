// Starts the game in the page. The page's preload hints have already begun the game and its
// font; while they arrive the save opens, and the game is compiled as it streams in. Then: the
// run is saved whenever the page goes to the background or away, the screen is kept awake
// while a run plays, the browser is asked to keep the save, a quit shows the saved screen, and
// once the game runs the service worker keeps a copy for playing offline.
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const loading = $('loading');
  const fill = $('fill');
  const status = $('status');
  const canvas = $('canvas');
  const saved = $('saved');
  const SETTINGS_KEY = 'quellmark-settings';
  const NOTICE_MS = 12000;

  // What tests and a curious player can reach from the console. firstFrameMs counts from the
  // start of the navigation.
  const page = (window.quellmark = { module: null, store: null, opened: null, firstFrameMs: null,
    failed: null, notices: [], menuOpen: false, quit: false, updateReady: false,
    evictable: false });

  const reason = (e) => (e && e.message ? e.message : String(e));

  function fail(text) {
    if (page.failed !== null) return;
    page.failed = text;
    loading.hidden = true;
    saved.hidden = true;
    $('message-text').textContent = text;
    $('message').hidden = false;
    keepAwake();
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

  // A text of the game's as the player's language shows it, once the game runs.
  function shownText(text) {
    if (!page.module || page.failed) return text;
    return page.module.ccall('qm_web_text', 'string', ['string'], [text]);
  }

  // The page's own words (its paste box) in the game's language: each element keeps the
  // game's text it was written with, and asks the game how to show it.
  function translatePage() {
    if (!page.module || page.failed) return;
    const show = shownText;
    for (const el of document.querySelectorAll('[data-text]')) {
      if (!el.dataset.text) el.dataset.text = el.textContent;
      el.textContent = show(el.dataset.text);
    }
    for (const el of document.querySelectorAll('[data-placeholder]')) {
      if (!el.dataset.placeholder) el.dataset.placeholder = el.placeholder;
      el.placeholder = show(el.dataset.placeholder);
    }
    const code = page.module.ccall('qm_web_language', 'string', [], []);
    document.documentElement.lang = code === 'zh' ? 'zh-CN' : code;
  }

  // A line at the top of the page; a tap or some seconds take it away. action: {label, run}.
  function notice(text, action) {
    page.notices.push(text);
    const line = document.createElement('div');
    line.className = 'notice';
    const words = document.createElement('span');
    words.textContent = shownText(text);
    line.appendChild(words);
    if (action) {
      const button = document.createElement('button');
      button.textContent = shownText(action.label);
      button.addEventListener('click', (e) => {
        e.stopPropagation();
        action.run();
      });
      line.appendChild(button);
    }
    const close = () => line.remove();
    line.addEventListener('click', close);
    setTimeout(close, NOTICE_MS);
    $('notices').appendChild(line);
  }

  // --- Loading

  // Moves the bar by the bytes that arrived, against the sizes the build wrote into the page (a
  // compressed response's length is not what arrives).
  const progress = { loaded: 0, total: 0 };
  function arrived(bytes) {
    progress.loaded += bytes;
    const share = progress.total ? Math.min(1, progress.loaded / progress.total) : 0;
    fill.style.width = Math.round(100 * share) + '%';
  }

  // The same request as the preload hint (CORS mode, same-origin credentials), so the browser
  // hands over the download it began instead of starting another.
  function download(id) {
    const link = $(id);
    progress.total += Number(link.dataset.bytes) || 0;
    return fetch(link.href, { credentials: 'same-origin' }).then((response) => {
      if (!response.ok)
        throw new Error(link.getAttribute('href') + ': ' + response.status + ' ' +
          response.statusText);
      return response;
    });
  }

  // The response again, its bytes counted as they pass.
  function counted(response) {
    if (!response.body || typeof TransformStream !== 'function') return response;
    const counter = new TransformStream({
      transform(chunk, out) {
        arrived(chunk.byteLength);
        out.enqueue(chunk);
      },
    });
    return new Response(response.body.pipeThrough(counter),
      { status: response.status, statusText: response.statusText, headers: response.headers });
  }

  async function bytesOf(response) {
    const body = await counted(response).arrayBuffer();
    if (!response.body) arrived(body.byteLength);
    return new Uint8Array(body);
  }

  // Compiled while it streams in when the server says it is wasm; from the whole file otherwise.
  async function instantiate(downloading, imports) {
    const response = await downloading;
    const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
    if (typeof WebAssembly.instantiateStreaming === 'function' && type === 'application/wasm')
      return (await WebAssembly.instantiateStreaming(counted(response), imports)).instance;
    return (await WebAssembly.instantiate(await bytesOf(response), imports)).instance;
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

  function openSave() {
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
        if (text) notice('Quellmark：' + text);
      },
      onWritten: () => {
        if (!askedToKeep) askToKeep();
      },
    });
    page.store = store;
    return store.open().then((opened) => (page.opened = opened), (e) => {
      throw new Error(e instanceof QuellmarkStore.StoreError ? e.message :
        'Quellmark 无法打开存档：' + reason(e));
    });
  }

  function loadFailed(e) {
    fail('Quellmark 加载失败（' + reason(e) + '）。请检查网络连接，然后重新加载页面。');
  }

  async function start() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
      return fail('此浏览器无法运行 Quellmark：它不支持 WebAssembly。请使用最新版的 Chrome、' +
        'Firefox、Safari 或 Edge。');
    if (typeof createQuellmark !== 'function' || typeof QuellmarkStore !== 'object')
      return loadFailed(new Error('游戏脚本没有载入'));
    if (!window.isSecureContext)
      notice('此页面不是通过安全连接（HTTPS）打开的：无法保存离线副本，游戏时屏幕可能会熄灭，' +
        '也无法阻止两个标签页同时打开同一个存档。');

    const wasm = download('wasm');
    const font = download('font').then(bytesOf);
    const opening = openSave();
    // Nothing runs before all three are here; a failure says which.
    const ready = Promise.all([opening.catch((e) => {
      fail(e.message);
      throw e;
    }), font.catch((e) => {
      loadFailed(e);
      throw e;
    })]);
    wasm.catch(loadFailed);

    // ?lang=en shows the game in English for this visit; the menu's settings keep a choice.
    // The browser's own language is not followed: the game's texts are Chinese first, and the
    // default settings show it as it is.
    const lang = new URLSearchParams(location.search).get('lang');
    const module = {
      canvas,
      arguments: lang && /^[a-z]{2,3}$/.test(lang) ? ['--lang', lang] : [],
      qmStore: page.store,
      // Without WebGL the game draws in software at the canvas's CSS size; a larger canvas
      // would show the picture in its corner while taps follow the whole.
      qmMaxPixelRatio: hasWebGL() ? 2 : 1,
      instantiateWasm: (imports, receive) => {
        const compiled = instantiate(wasm, imports);
        // Marks for the load benchmark: when the game was compiled and when it could start.
        compiled.then(() => performance.mark('quellmark-compiled'), () => {});
        compiled.catch((e) => {
          if (page.failed === null) loadFailed(e);
        });
        Promise.all([compiled, ready]).then(([instance, [opened, bytes]]) => {
          module.qmOpened = opened;
          module.qmFont = bytes;
          performance.mark('quellmark-ready');
          status.textContent = '正在启动…';
          receive(instance);
        }, () => {});
        return {};
      },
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
      qmFailed: (text) => fail('Quellmark 无法启动（' + text + '）。请重新加载页面；如果问题' +
        '依旧，请换用最新版的浏览器。'),
      qmNotice: notice,
      qmStarted: started,
      qmMenu: (open) => {
        page.menuOpen = open;
        keepAwake();
      },
      qmQuit: quit,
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
        notice('设置无法读取，已恢复为默认设置；原来的设置保存为：\n' + SETTINGS_KEY + '.' +
          stamp + ' (' + problem + ')');
      },
      // Runs once the game is compiled and the font and the save are here.
      preRun: [(m) => {
        m.FS.writeFile('/quellmark.ttf', m.qmFont);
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
      return fail('Quellmark 启动时出错：' + reason(e));
    }

    sendSafeArea();
    translatePage();

    // The phone's "app goes to the background", a reload, a closed tab: save now.
    const save = () => {
      if (page.module && !page.failed && !page.quit) page.module._qm_web_save();
    };
    document.addEventListener('visibilitychange', () => {
      const hidden = document.visibilityState === 'hidden';
      if (page.module && !page.failed) page.module._qm_web_page_hidden(hidden ? 1 : 0);
      if (hidden) save();
      // Back from the background, where timers sleep: is the save still this tab's?
      else page.store.renew();
      keepAwake();
    });
    window.addEventListener('pagehide', () => {
      save();
      // After the save's write, so the next tab finds it in place.
      page.store.release();
    });
  }

  // The game drew its first frame (at the start, and again after a quit and a tap).
  function started() {
    if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
    loading.hidden = true;
    saved.hidden = true;
    page.quit = false;
    keepAwake();
    keepOffline();
  }

  // --- Quitting: the run is saved, the saved screen says so, and a tap plays on from the save

  function quit() {
    page.quit = true;
    page.menuOpen = false;
    keepAwake();
    saved.querySelector('h1').textContent = '正在保存…';
    saved.hidden = false;
    page.store.whenSettled().then(() => {
      saved.querySelector('h1').textContent = '已保存';
      page.saved = true;
      saved.focus();
    });
  }

  function playOn() {
    if (!page.quit || !page.saved || page.failed) return;
    page.saved = false;
    page.module._qm_web_restart();
    // The new window lays its screen out inside the same edges.
    sendSafeArea();
  }
  saved.addEventListener('click', playOn);
  saved.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' || e.key === ' ') playOn();
  });

  // --- Keeping the screen on while a run plays

  const wake = { lock: null, asking: false };
  page.awake = () => !!(wake.lock && !wake.lock.released);

  function wantAwake() {
    return page.firstFrameMs !== null && !page.failed && !page.quit && !page.menuOpen &&
      document.visibilityState === 'visible';
  }

  async function keepAwake() {
    if (!navigator.wakeLock) return;
    if (!wantAwake()) {
      const lock = wake.lock;
      wake.lock = null;
      if (lock) lock.release().catch(() => {});
      return;
    }
    if (wake.lock || wake.asking) return;
    wake.asking = true;
    try {
      const lock = await navigator.wakeLock.request('screen');
      // The browser lets go by itself when the page is hidden.
      lock.addEventListener('release', () => {
        if (wake.lock === lock) wake.lock = null;
      });
      wake.lock = lock;
    } catch (e) {
      console.warn('quellmark: the screen may go dark: ' + reason(e));
    } finally {
      wake.asking = false;
    }
    // The menu may have opened while the browser answered.
    if (!wantAwake() && wake.lock) keepAwake();
  }

  // --- Asking the browser to keep the save (once, after the first save)

  let askedToKeep = false;
  async function askToKeep() {
    askedToKeep = true;
    const storage = navigator.storage;
    if (!storage || typeof storage.persist !== 'function') return;
    try {
      if ((await storage.persisted()) || (await storage.persist())) return;
    } catch (e) {
      return;
    }
    page.evictable = true;
    // The export keeps a copy of the run outside the browser.
    notice('浏览器没有同意长期保留此存档：存储空间紧张时，存档可能会被清除。',
      { label: '导出存档', run: () => page.module && !page.quit && page.module._qm_web_export_save() });
  }

  // --- The offline copy, and a new version announced

  let offlineAsked = false;
  function keepOffline() {
    if (offlineAsked || !('serviceWorker' in navigator) || !window.isSecureContext) return;
    offlineAsked = true;
    // Registered now that every file is in the browser's HTTP cache: the worker takes its copy
    // from there. A new version's worker installs in the background and takes over for the
    // next start; this page plays on with what it loaded.
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('quellmark: no ' +
      'offline copy: ' + reason(e)));
  }
  if ('serviceWorker' in navigator) {
    // A worker taking over from another is a new version; the first one is only the copy.
    let copy = navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      const had = copy;
      copy = navigator.serviceWorker.controller;
      if (!had || page.updateReady) return;
      page.updateReady = true;
      notice('新版本已下载，下次启动时使用。');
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
