// The page as a phone player meets it, in Debian's chromium: taps through the run setup and
// the companion screen, the battle running, the screen kept awake, save and quit, a reload, an
// app swiped away from the background, a second tab (with and without Web Locks), a browser
// killed after a save moment, a damaged save, no network, browsers that lack what the game
// needs, and the sound.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const b = require('./browser.js');

let served;
let userDataDir;
let browser;
let game; // the tab that plays on from test to test

before(async () => {
  served = await b.site();
  userDataDir = b.profile();
  browser = await b.launch(userDataDir);
});

after(async () => {
  if (browser) await browser.close().catch(() => {});
  if (served) served.server.close();
});

const noPanels = (d) => !d.shown.includes('wuqixuanzejiemian') && !d.shown.includes('fujixuanzejiemian');

// In the page: counts the asks to keep the site's storage; the browser refuses, as a browser
// does for a site the player has not installed.
function refuseToKeep() {
  window.qmPersistAsked = 0;
  StorageManager.prototype.persist = async function () {
    window.qmPersistAsked += 1;
    return false;
  };
}

test('a new player taps through the run setup and the companion screen, and the battle runs',
  async (t) => {
    game = await b.phonePage(browser);
    await game.evaluateOnNewDocument(refuseToKeep);
    const opened = await b.open(game, served.url);
    assert.equal(opened.failed, null);
    t.diagnostic('first frame ' + Math.round(opened.firstFrameMs) + ' ms after the page began');

    // The pixel ratio of 3 is held to 2: the canvas has twice the CSS pixels on each side.
    const canvas = await game.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight };
    });
    assert.deepEqual(canvas, { w: b.PHONE.width * 2, h: b.PHONE.height * 2,
      cssW: b.PHONE.width, cssH: b.PHONE.height });

    let d = await b.dump(game);
    assert.deepEqual(d.shown, ['wuqixuanzejiemian']);
    await b.tap(game, 'XuanzeWuli');
    await b.waitFor(game, (x) => x.fields.wuqixuanze === 1, 'the physical school');
    await b.tap(game, 'Nandu1', { mouse: true }); // a mouse lands as a finger does
    await b.waitFor(game, (x) => x.fields.nandu === 1, 'difficulty 1');
    await b.tap(game, 'QuedingKaishi');
    d = await b.waitFor(game, (x) => x.shown.includes('fujixuanzejiemian'), 'the companion screen');
    assert.equal(d.fields.quedingkaishi, 1);
    await b.tap(game, 'Fuji04');
    d = await b.waitFor(game, (x) => noPanels(x) && x.fields.fujixuanze !== 0, 'the battle');

    // The battle runs: the clock of play moves and so do the pixels.
    const first = await game.screenshot();
    const before = d.fields.zonggongtime;
    await new Promise((r) => setTimeout(r, 1500));
    const second = await game.screenshot();
    d = await b.dump(game);
    assert.ok(d.fields.zonggongtime > before + 0.5, 'play time ' + before + ' -> ' +
      d.fields.zonggongtime);
    assert.ok(!first.equals(second), 'two screenshots 1.5 s apart are the same');
    assert.ok(d.counts.heroes >= 1);

    // A swipe neither scrolls nor zooms the page.
    await game.touchscreen.touchStart(200, 600);
    await game.touchscreen.touchMove(200, 200);
    await game.touchscreen.touchEnd();
    const view = await game.evaluate(() => ({ x: scrollX, y: scrollY,
      scale: visualViewport.scale }));
    assert.deepEqual(view, { x: 0, y: 0, scale: 1 });
    assert.deepEqual(game.errors, []);
  });

test('the browser is asked once to keep the save; refused, the page says it may be cleared ' +
  'and offers the export', async () => {
  await game.waitForFunction(() => window.quellmark.store.written >= 2 &&
    window.quellmark.evictable, { timeout: 15000 });
  assert.equal(await game.evaluate(() => window.qmPersistAsked), 1);
  assert.ok((await b.notices(game)).some((n) => /存档可能会被清除/.test(n)));
  // The notice's button is the menu's 导出存档: the code goes out as a file.
  await game.evaluate(() => {
    const m = window.quellmark.module;
    const own = m.qmExport;
    m.qmExport = (code, fileName) => {
      window.qmExported = fileName;
      own(code, fileName);
    };
  });
  await b.tapElement(game, '#notices .notice button');
  await game.waitForFunction(() => window.qmExported && window.quellmark.menuOpen,
    { timeout: 5000 });
  assert.match(await game.evaluate(() => window.qmExported), /^quellmark-\d{8}-\d{6}\.qmsave$/);
  await game.waitForFunction(() => window.quellmark.button('savePanelClose') !== null);
  await b.tap(game, 'savePanelClose');
  await game.waitForFunction(() => window.quellmark.button('menuResume') !== null);
  await b.tap(game, 'menuResume');
  await game.waitForFunction(() => !window.quellmark.menuOpen, { timeout: 5000 });
});

test('the screen stays awake while the run plays, not in the menu or in the background',
  async () => {
    const awake = () => game.evaluate(() => window.quellmark.awake());
    const until = (want, what) => game.waitForFunction((w) => window.quellmark.awake() === w,
      { timeout: 5000 }, want).catch(() => assert.fail(what));
    const setHidden = (hidden) => game.evaluate((h) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true,
        get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    assert.equal(await awake(), true, 'no wake lock while the battle runs');
    await game.waitForFunction(() => window.quellmark.button('MenuBT') !== null);
    await b.tap(game, 'MenuBT');
    await until(false, 'the lock was kept with the menu open');
    assert.equal(await game.evaluate(() => window.quellmark.menuOpen), true);
    await game.waitForFunction(() => window.quellmark.button('menuResume') !== null);
    await b.tap(game, 'menuResume');
    await until(true, 'the lock was not taken again after the menu');
    await setHidden(true);
    await until(false, 'the lock was kept in the background');
    await setHidden(false);
    await until(true, 'the lock was not taken again on return');
    assert.deepEqual(game.errors, []);
  });

// In the page: animation frames wait until the test lets them run (the game runs one frame per
// animation frame), so the test sees the game between two frames.
function holdFrames() {
  const frame = window.requestAnimationFrame.bind(window);
  const gate = (window.qmGate = { held: [], pass: 0, open: false });
  window.requestAnimationFrame = (run) => {
    if (gate.open || gate.pass > 0) {
      gate.pass = Math.max(0, gate.pass - 1);
      return frame(run);
    }
    gate.held.push(run);
    return 0;
  };
  gate.release = () => {
    gate.open = true;
    for (const run of gate.held.splice(0)) frame(run);
  };
}

test('save and quit shows that the run is saved, and a tap plays on from that save', async () => {
  await game.waitForFunction(() => window.quellmark.button('MenuBT') !== null);
  await b.tap(game, 'MenuBT');
  await game.waitForFunction(() => window.quellmark.button('menuQuit') !== null);
  await b.tap(game, 'menuQuit');
  await game.waitForFunction(() => !document.getElementById('saved').hidden &&
    document.querySelector('#saved h1').textContent === '已保存', { timeout: 10000 });
  const before = await b.dump(game);
  // What the screen says is true: the save in IndexedDB holds the whole run as it stood.
  const record = await game.evaluate(() => new Promise((resolve, reject) => {
    const r = indexedDB.open('quellmark');
    r.onsuccess = () => {
      const get = r.result.transaction('save').objectStore('save').get('current');
      get.onsuccess = () => resolve(get.result);
      get.onerror = () => reject(get.error);
    };
    r.onerror = () => reject(r.error);
  }));
  assert.deepEqual(Object.keys(before.store).sort(),
    Object.keys(record.ints).concat(Object.keys(record.floats)).sort());
  for (const [key, v] of Object.entries(record.ints)) assert.equal(before.store[key], v, key);
  // Nothing plays on behind the screen, and the screen may go dark.
  await new Promise((r) => setTimeout(r, 400));
  const still = await b.dump(game);
  assert.deepEqual([still.store, still.fields], [before.store, before.fields]);
  assert.equal(await game.evaluate(() => window.quellmark.awake()), false);

  // The tap starts a new session on the save; its first frame shows the run as it was saved.
  await game.evaluate(holdFrames);
  await game.evaluate(() => window.qmGate.pass = 1);
  await b.tapElement(game, '#saved');
  // Polled on a timer: the gate holds animation frames.
  await game.waitForFunction(() => window.qmGate.held.length > 0 &&
    document.getElementById('saved').hidden, { timeout: 10000, polling: 50 });
  const after = await b.dump(game);
  for (const part of ['store', 'fields', 'shown', 'timeScale'])
    assert.deepEqual(after[part], before[part], part);
  await game.evaluate(() => window.qmGate.release());
  await b.waitFor(game, (x) => x.fields.zonggongtime > before.fields.zonggongtime,
    'the run to play on');
  assert.equal(await game.evaluate(() => window.quellmark.awake()), true);
  assert.deepEqual(game.errors, []);
});

test('a reload resumes the run where it stood', async () => {
  const before = await b.dump(game);
  await game.reload();
  await game.waitForFunction(() => window.quellmark.firstFrameMs !== null ||
    window.quellmark.failed !== null, { timeout: 30000 });
  assert.equal(await game.evaluate(() => window.quellmark.failed), null);
  const d = await b.dump(game);
  assert.ok(noPanels(d), 'shown after the reload: ' + JSON.stringify(d.shown));
  for (const key of ['wuqixuanze', 'nandu', 'quedingkaishi', 'fujixuanze'])
    assert.equal(d.fields[key], before.fields[key], key);
  // Leaving the page saved the run as it was then, not only at the last save moment.
  assert.ok(d.fields.zonggongtime >= before.fields.zonggongtime,
    'play time ' + before.fields.zonggongtime + ' -> ' + d.fields.zonggongtime);
  assert.deepEqual(game.errors, []);
});

test('an app swiped away from the background comes back with the play it had', async () => {
  // A phone hides the page first (the app switcher), then ends the browser outright.
  const t0 = (await b.dump(game)).fields.zonggongtime;
  await b.waitFor(game, (x) => x.fields.zonggongtime > t0 + 2, 'play');
  const hidden = await game.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
    return window.quellmark.dump().fields.zonggongtime;
  });
  await game.waitForFunction(() => window.quellmark.store.settled(), { timeout: 10000 });
  browser.process().kill('SIGKILL');
  await new Promise((r) => browser.process().once('exit', r));

  browser = await b.launch(userDataDir);
  game = await b.phonePage(browser);
  assert.equal((await b.open(game, served.url)).failed, null);
  const d = await b.dump(game);
  assert.ok(noPanels(d), 'shown after the kill: ' + JSON.stringify(d.shown));
  assert.ok(d.fields.zonggongtime >= hidden, 'play time ' + hidden + ' -> ' +
    d.fields.zonggongtime);
});

test('a second tab on the same save is refused with a clear message', async () => {
  const second = await b.phonePage(browser);
  const opened = await b.open(second, served.url);
  assert.match(String(opened.failed), /已经在此浏览器的另一个标签页或窗口中打开/);
  const shown = await second.$eval('#message', (m) => !m.hidden && m.textContent);
  assert.equal(shown, opened.failed);
  await second.close();
  // The first tab plays on.
  const t0 = (await b.dump(game)).fields.zonggongtime;
  await b.waitFor(game, (x) => x.fields.zonggongtime > t0, 'the first tab to play on');
});

test('without Web Locks (plain http on a LAN) a lease keeps a second tab out', async () => {
  const bare = await b.launch(b.profile());
  const noLocks = () => Object.defineProperty(navigator, 'locks', { get: () => undefined });
  const tab = async () => {
    const page = await b.phonePage(bare);
    await page.evaluateOnNewDocument(noLocks);
    return page;
  };
  try {
    const first = await tab();
    assert.equal((await b.open(first, served.url)).failed, null);
    const second = await tab();
    assert.match(String((await b.open(second, served.url)).failed), /已经在此浏览器的另一个标签页或窗口中打开/);
    await second.close();
    // A tab that closes lets the next one in: at once when its goodbye reached the save, else
    // once its lease runs out.
    await first.close({ runBeforeUnload: true });
    const third = await tab();
    assert.equal((await b.open(third, served.url)).failed, null);
    await third.close();
  } finally {
    await bare.close();
  }
});

test('a browser killed right after a save moment reopens with that save', async () => {
  // Note each save moment's batch; once one is in IndexedDB, take what was written and let
  // nothing newer reach it, then kill the whole browser.
  await game.evaluate(() => {
    const s = window.quellmark.store;
    const write = s.write.bind(s);
    window.saveMoments = 0;
    s.write = (values, moment) => {
      if (moment) window.saveMoments += 1;
      write(values, moment);
    };
  });
  await game.waitForFunction(() => window.saveMoments > 0 && window.quellmark.store.settled(),
    { timeout: 60000, polling: 10 });
  const written = await game.evaluate(() => {
    const s = window.quellmark.store;
    s.write = () => {};
    return { ints: s.lastIssued.ints, floats: s.lastIssued.floats };
  });
  browser.process().kill('SIGKILL');
  await new Promise((r) => browser.process().once('exit', r));

  browser = await b.launch(userDataDir);
  game = await b.phonePage(browser);
  const opened = await b.open(game, served.url);
  assert.equal(opened.failed, null);
  const record = await game.evaluate(() => window.quellmark.opened.record);
  assert.deepEqual(record, written);
  const d = await b.dump(game);
  assert.ok(noPanels(d), 'shown after the kill: ' + JSON.stringify(d.shown));
  assert.equal(d.fields.wuqixuanze, 1);
});

test('a damaged save is kept aside, reported, and play goes on from the backup', async () => {
  // Once the game has written, the save it opened with is the backup.
  await game.waitForFunction(() => window.quellmark.store.written >= 1, { timeout: 60000 });
  await game.close();
  const broken = { format: 1, ints: 'not a save', floats: {} };
  const backup = await b.withDatabase(browser, served.url, (bad) => new Promise((resolve, reject) => {
    // No newer copy kept as the page closed, as after a crash: the backup is what is left.
    localStorage.removeItem('quellmark-newest');
    const r = indexedDB.open('quellmark');
    r.onsuccess = () => {
      const tx = r.result.transaction('save', 'readwrite');
      const store = tx.objectStore('save');
      let kept;
      store.get('backup').onsuccess = (e) => (kept = e.target.result);
      store.put(bad, 'current');
      tx.oncomplete = () => {
        r.result.close();
        resolve({ ints: kept.ints, floats: kept.floats });
      };
      tx.onabort = () => reject(tx.error);
    };
    r.onerror = () => reject(r.error);
  }), broken);

  game = await b.phonePage(browser);
  assert.equal((await b.open(game, served.url)).failed, null);
  const opened = await game.evaluate(() => window.quellmark.opened);
  assert.deepEqual(opened.record, backup);
  assert.equal(opened.notices.length, 1);
  assert.match(opened.notices[0], /^此浏览器中的存档无法读取（.*），已另存为“damaged-.*”，游戏从备份继续。$/);
  assert.ok((await b.notices(game)).includes(opened.notices[0]));
  assert.ok(noPanels(await b.dump(game)));
  await game.close();

  const aside = await b.withDatabase(browser, served.url, () => new Promise((resolve) => {
    const r = indexedDB.open('quellmark');
    r.onsuccess = () => {
      const out = {};
      const c = r.result.transaction('save').objectStore('save').openCursor();
      c.onsuccess = () => {
        if (!c.result) return resolve(out);
        if (String(c.result.key).startsWith('damaged-')) out[c.result.key] = c.result.value;
        c.result.continue();
      };
    };
  }));
  assert.deepEqual(Object.values(aside), [broken]);
});

test('after one visit the game starts without a network', async () => {
  const page = await b.phonePage(browser);
  await b.open(page, served.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.close();
  served.server.closeAllConnections();
  await new Promise((r) => served.server.close(r));
  try {
    const offline = await b.phonePage(browser);
    const opened = await b.open(offline, served.url);
    assert.equal(opened.failed, null);
    assert.ok(noPanels(await b.dump(offline)));
    await offline.close();
  } finally {
    served = await b.site(served.port);
  }
});

test('a browser without what the game needs gets a clear message', async (t) => {
  const cases = [
    { what: 'WebAssembly', strip: () => delete globalThis.WebAssembly,
      says: /不支持 WebAssembly/ },
    { what: 'IndexedDB',
      strip: () => Object.defineProperty(window, 'indexedDB', { get: () => undefined }),
      says: /不能保存存档（IndexedDB 不存在/ },
  ];
  const bare = await b.launch(b.profile());
  try {
    for (const c of cases) {
      await t.test('without ' + c.what, async () => {
        const page = await b.phonePage(bare);
        await page.evaluateOnNewDocument(c.strip);
        const opened = await b.open(page, served.url);
        assert.match(String(opened.failed), c.says);
        assert.equal(await page.$eval('#message', (m) => m.hidden), false);
        await page.close();
      });
    }
  } finally {
    await bare.close();
  }
});

// What reaches the page's loudspeaker: every audio block the game's sound hands the browser,
// its loudest sample kept for the test.
function listenToTheSpeaker() {
  window.qmHeard = { blocks: 0, peak: 0 };
  const own = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', {
    get() { return own.get.call(this); },
    set(fill) {
      own.set.call(this, (e) => {
        fill(e);
        window.qmHeard.blocks++;
        for (const s of e.outputBuffer.getChannelData(0)) {
          window.qmHeard.peak = Math.max(window.qmHeard.peak, Math.abs(s));
        }
      });
    },
  });
}

test('a tap sounds in the page, and a page in the background is quiet', async () => {
  const own = await b.launch(b.profile());
  try {
    const page = await b.phonePage(own);
    await page.evaluateOnNewDocument(listenToTheSpeaker);
    assert.equal((await b.open(page, served.url)).failed, null);
    const heard = () => page.evaluate(() => window.qmHeard);
    const quietFor = async (ms) => {
      await page.evaluate(() => { window.qmHeard.peak = 0; });
      const blocks = (await heard()).blocks;
      await new Promise((r) => setTimeout(r, ms));
      const h = await heard();
      assert.ok(h.blocks > blocks, 'the audio stopped running');
      return h.peak;
    };
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true,
        get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    // A panel opens or closes at the next frame: wait until the button can be pressed.
    const tapWhenShown = async (name) => {
      await page.waitForFunction((n) => window.quellmark.button(n) !== null, {}, name);
      await b.tap(page, name);
    };
    const tapAndListen = async (name) => {
      await page.waitForFunction((n) => window.quellmark.button(n) !== null, {}, name);
      await page.evaluate(() => { window.qmHeard.peak = 0; });
      await b.tap(page, name);
      // Heard as soon as it sounds; a quiet tap is listened to for the whole while.
      const end = Date.now() + 4000;
      while (Date.now() < end && (await heard()).peak <= 0.01) {
        await new Promise((r) => setTimeout(r, 100));
      }
      return (await heard()).peak;
    };

    assert.ok(await quietFor(500) < 1e-4, 'sound before any tap');
    assert.ok(await tapAndListen('XuanzeWuli') > 0.01, 'the tap was not heard');
    await setHidden(true);
    assert.ok(await tapAndListen('Nandu1') < 1e-4, 'a hidden page still sounds');
    await setHidden(false);
    assert.ok(await tapAndListen('Nandu2') > 0.01, 'the sound did not come back');

    // The menu's sound switch holds across a reload.
    await tapWhenShown('MenuBT');
    await tapWhenShown('menuSound');
    await tapWhenShown('menuResume');
    assert.match(await page.evaluate(() => localStorage.getItem('quellmark-settings')),
      /^sound=off$/m);
    assert.ok(await tapAndListen('Nandu3') < 1e-4, 'muted, yet a tap sounds');
    await page.reload();
    await page.waitForFunction(() => window.quellmark.firstFrameMs !== null, { timeout: 30000 });
    assert.ok(await tapAndListen('Nandu1') < 1e-4, 'the sound came back on with a reload');
    assert.deepEqual(page.errors, []);
  } finally {
    await own.close();
  }
});

// The words the screen shows now, from the game's layout report.
const shownTexts = (page) => page.evaluate(() => window.quellmark.layout().texts.map((t) => t.text));
const chinese = (texts) => texts.filter((t) => /[\u3400-\u9fff]/.test(t));

test('?lang=en shows English for a visit, and the settings page\'s choices hold across a reload',
  async () => {
    const own = await b.launch(b.profile());
    try {
      const page = await b.phonePage(own);
      const settings = () => page.evaluate(() => localStorage.getItem('quellmark-settings'));
      const tapWhenShown = async (name) => {
        await page.waitForFunction((n) => window.quellmark.button(n) !== null, {}, name);
        await b.tap(page, name);
      };
      assert.equal((await b.open(page, served.url + '?lang=en')).failed, null);
      let texts = await shownTexts(page);
      assert.ok(texts.includes('Pick a school'), JSON.stringify(texts));
      assert.deepEqual(chinese(texts), []);
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
      // The visit's language is not the player's choice: another setting changed meanwhile is
      // kept with the language the player had.
      assert.equal(await settings(), null);
      await tapWhenShown('MenuBT');
      await tapWhenShown('menuSettings');
      await tapWhenShown('settingsTextSize');
      await page.waitForFunction(() => /text-size=large/.test(
        localStorage.getItem('quellmark-settings') || ''));
      assert.match(await settings(), /^language=zh$/m);

      assert.equal((await b.open(page, served.url)).failed, null);
      texts = await shownTexts(page);
      assert.ok(texts.includes('选择派系'), JSON.stringify(texts));

      // Every setting stepped once on the menu's settings page.
      await tapWhenShown('MenuBT');
      await tapWhenShown('menuSettings');
      for (const name of ['settingsLanguage', 'settingsNotation',
        'settingsMusicDown', 'settingsEffectsDown', 'settingsColourSafe']) {
        await tapWhenShown(name);
      }
      const chosen = ['language=en', 'notation=short', 'text-size=large', 'music=30',
        'effects=90', 'colour-safe=on'];
      await page.waitForFunction(() => /colour-safe=on/.test(
        localStorage.getItem('quellmark-settings') || ''));
      const kept = await settings();
      for (const line of chosen) assert.match(kept, new RegExp('^' + line + '$', 'm'), kept);

      await page.reload();
      await page.waitForFunction(() => window.quellmark.firstFrameMs !== null, { timeout: 30000 });
      assert.equal(await settings(), kept);
      await tapWhenShown('MenuBT');
      await tapWhenShown('menuSettings');
      await page.waitForFunction(() => window.quellmark.layout().texts.some(
        (t) => t.text === 'Colour-safe: on'));
      texts = await shownTexts(page);
      for (const caption of ['Language: English', 'Numbers: K, M, B, T', 'Text: large',
        'Music: 30%', 'Effects: 90%', 'Colour-safe: on']) {
        assert.ok(texts.includes(caption), caption + ' in ' + JSON.stringify(texts));
      }
      assert.deepEqual(chinese(texts).filter((t) => t !== '中文'), []);
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');

      // A record that does not read is kept aside whole, the defaults take over and say so.
      await page.evaluate(() => localStorage.setItem('quellmark-settings', 'sound=loud\n'));
      await page.reload();
      await page.waitForFunction(() => window.quellmark.firstFrameMs !== null, { timeout: 30000 });
      const aside = await page.evaluate(() => Object.keys(localStorage)
        .filter((k) => k.startsWith('quellmark-settings.damaged-'))
        .map((k) => localStorage.getItem(k)));
      assert.deepEqual(aside, ['sound=loud\n']);
      assert.match(await settings(), /^language=zh$/m);
      const notices = await page.evaluate(() => window.quellmark.notices);
      assert.ok(notices.some((n) => n.includes('设置无法读取')), JSON.stringify(notices));
      assert.ok((await shownTexts(page)).includes('选择派系'));
      assert.deepEqual(page.errors, []);
    } finally {
      await own.close();
    }
  });
