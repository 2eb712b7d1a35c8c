// A run taken out of the native game and brought into the page, then out of the page and back
// into the native game, with the page's own menu, paste box, clipboard and download: the same
// dump on both sides, and the page's old run kept aside in its IndexedDB.
'use strict';
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const b = require('./browser.js');

const NATIVE = process.env.QM_NATIVE || '';
const missing = !NATIVE || !fs.existsSync(NATIVE) ?
  'QM_NATIVE names no native quellmark to pass codes to (scripts/web-test.sh sets it)' : false;

function native(args, input = '') {
  const r = spawnSync(NATIVE, args, { input, encoding: 'utf8' });
  assert.equal(r.status, 0, args.join(' ') + ': ' + r.stderr);
  return r.stdout;
}

// What a launch on the native store shows before its first frame.
function nativeDump(store) {
  return JSON.parse(native(['--store', store, '--script', '-'], 'load\ndump\n').trim()
    .split('\n').pop());
}

const RUN_A = 'store-int quedingkaishi 1\nstore-int wuqixuanze 2\nstore-int nandu 2\n' +
  'store-int fujixuanze 3\nstore-int guanka 31\nstore-int zhujidengji 25\n' +
  'store-int huoyantandengji 12\nstore-int zongkejidian 9\nload\nrun 3\n';
const RUN_B = 'store-int quedingkaishi 1\nstore-int wuqixuanze 1\nstore-int nandu 1\n' +
  'store-int guanka 4\nstore-int jiqiangdengji 3\nload\nrun 2\n';

let browser;
let served;
after(async () => {
  if (browser) await browser.close().catch(() => {});
  if (served) served.server.close();
});

// The panel's buttons appear at the next frame.
async function tapWhenShown(page, name, options) {
  await page.waitForFunction((n) => window.quellmark.button(n) !== null, { timeout: 15000 }, name);
  await b.tap(page, name, options);
}

async function importInPage(page, code) {
  await tapWhenShown(page, 'importSave');
  await page.waitForSelector('#import:not([hidden])');
  await page.$eval('#import-code', (box, c) => { box.value = c; }, code);
  await page.click('#import-read');
  await tapWhenShown(page, 'importConfirm', { mouse: true });
}

// The records imports kept aside in the page's IndexedDB, by name.
const keptAside = (page) => page.evaluate(() => new Promise((resolve) => {
  const r = indexedDB.open('quellmark');
  r.onsuccess = () => {
    const out = {};
    const cur = r.result.transaction('save').objectStore('save').openCursor();
    cur.onsuccess = () => {
      if (!cur.result) return resolve(out);
      if (String(cur.result.key).startsWith('replaced-')) out[cur.result.key] = cur.result.value;
      cur.result.continue();
    };
  };
}));

test('a run goes from the native game into the page and back, with the same dump',
  { skip: missing }, async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quellmark-codes-'));
    const a = path.join(dir, 'a.sqlite3');
    const bStore = path.join(dir, 'b.sqlite3');
    native(['--store', a, '--script', '-'], RUN_A);
    native(['--store', bStore, '--script', '-'], RUN_B);
    const codeA = native(['--store', a, '--export-save', '-']);
    const codeB = native(['--store', bStore, '--export-save', '-']);

    served = await b.site();
    browser = await b.launch(b.profile());
    await browser.defaultBrowserContext().overridePermissions(served.url.replace(/\/$/, ''),
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const downloads = path.join(dir, 'downloads');
    fs.mkdirSync(downloads);
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    const page = await b.phonePage(browser);
    assert.equal((await b.open(page, served.url)).failed, null);

    // In by touch: the menu, 导入存档, the paste box, 确认导入.
    await b.tap(page, 'MenuBT');
    await importInPage(page, codeA);
    await page.waitForFunction(() => window.quellmark.dump().fields.guanka === 31);
    let shown = await b.dump(page);
    let want = nativeDump(a);
    assert.deepEqual(shown.store, want.store);
    assert.deepEqual(shown.fields, want.fields);
    const runA = shown.store;

    // Out by keyboard: Esc closes the panel, Tab goes down the menu's column to its fourth
    // control, 导出存档, and Enter presses it.
    await page.keyboard.press('Escape');
    for (let i = 0; i < 4; i++) await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    const end = Date.now() + 15000;
    let files = [];
    while (Date.now() < end && !(files = fs.readdirSync(downloads)).some((f) => /\.qmsave$/.test(f)))
      await new Promise((r) => setTimeout(r, 100));
    const file = files.find((f) => /^quellmark-\d{8}-\d{6}\.qmsave$/.test(f));
    assert.ok(file, 'no .qmsave was downloaded: ' + files.join(', '));
    const fromPage = fs.readFileSync(path.join(downloads, file), 'utf8');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), fromPage.trim());
    const c = path.join(dir, 'c.sqlite3');
    native(['--store', c, '--import-save', path.join(downloads, file)]);
    assert.deepEqual(nativeDump(c).store, shown.store);

    // Another run in: the page's run so far is kept aside whole.
    const before = Object.keys(await keptAside(page));
    await page.keyboard.press('Escape');
    await importInPage(page, codeB);
    await page.waitForFunction(() => window.quellmark.dump().fields.guanka === 4);
    shown = await b.dump(page);
    want = nativeDump(bStore);
    assert.deepEqual(shown.store, want.store);
    const after = await keptAside(page);
    const added = Object.keys(after).filter((name) => !before.includes(name));
    assert.equal(added.length, 1, 'kept aside: ' + Object.keys(after).join(', '));
    const kept = after[added[0]];
    assert.equal(Object.keys(kept.ints).length + Object.keys(kept.floats).length,
      Object.keys(runA).length);
    for (const [key, v] of Object.entries(kept.ints)) assert.equal(v, runA[key], key);
    for (const [key, bits] of Object.entries(kept.floats))
      assert.equal(new Float32Array(new Uint32Array([bits]).buffer)[0], Math.fround(runA[key]), key);
    assert.deepEqual(page.errors, []);
  });
