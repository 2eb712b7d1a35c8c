// The site as a browser meets it, each case in a fresh browser profile of Debian's chromium: a
// first visit that downloads every file once and compressed, a page that installs as a phone
// app, and the page on a network address over plain http and over https. (How a new version
// is installed is tested under node in sw.test.js: chromium holds back its check for one for
// about a minute after it starts.)
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const b = require('./browser.js');

// Every file of the site the game uses, as the server names its requests ("/" for the page):
// all but the compressed copies and the licence texts.
function siteFiles(dir) {
  return fs.readdirSync(dir).filter((n) => !/\.(br|gz|txt|md)$|^LICENSE$/.test(n))
    .map((n) => (n === 'index.html' ? '/' : '/' + n)).sort();
}

// In the page: the browser keeps the site's storage when asked (as for an installed app).
function grantToKeep() {
  window.qmPersistAsked = 0;
  StorageManager.prototype.persist = async function () {
    window.qmPersistAsked += 1;
    return true;
  };
}

// Waits until the service worker is active and its copy complete; returns what it holds.
const offlineCopy = (page) => page.evaluate(async () => {
  await navigator.serviceWorker.ready;
  const names = await caches.keys();
  const held = [];
  for (const name of names)
    for (const r of await (await caches.open(name)).keys()) held.push(new URL(r.url).pathname);
  return { names, held: held.sort() };
});

test('a first visit downloads each file once, compressed; the page is Chinese and installs',
  async () => {
    const served = await b.site();
    const seen = b.countServed(served.server);
    const browser = await b.launch(b.profile());
    try {
      const page = await b.phonePage(browser);
      await page.evaluateOnNewDocument(grantToKeep);
      assert.equal((await b.open(page, served.url)).failed, null);
      const files = siteFiles(b.SITE);
      const copy = await offlineCopy(page);
      assert.deepEqual(copy.held, files.filter((f) => f !== '/sw.js'));
      assert.deepEqual([...seen.requests.keys()].sort(), files.map((f) => f + ' 200'));
      for (const [what, n] of seen.requests) assert.equal(n, 1, what + ' was fetched ' + n + ' times');
      for (const kind of [/\.wasm$/, /^\/quellmark\.[0-9a-f]+\.js$/, /\.ttf$/, /^\/$/]) {
        const name = files.find((f) => kind.test(f));
        assert.equal(seen.encodings.get(name), 'br', name);
      }

      assert.equal(await page.evaluate(() => document.documentElement.lang), 'zh-CN');
      // The save is kept for good, so no word of it being cleared.
      await page.waitForFunction(() => window.quellmark.button('XuanzeWuli') !== null);
      await b.tap(page, 'XuanzeWuli');
      await page.waitForFunction(() => window.quellmark.store.written >= 1, { timeout: 15000 });
      assert.equal(await page.evaluate(() => window.qmPersistAsked), 1);
      assert.equal(await page.evaluate(() => window.quellmark.evictable), false);

      const cdp = await page.createCDPSession();
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const { appId } = await cdp.send('Page.getAppId');
      assert.equal(appId, served.url);
      // Each icon as its size says, the maskable ones and the home-screen one for iOS
      // filled to the corners (the launcher cuts its own shape), the others not.
      const icons = await page.evaluate(async () => {
        const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href))
          .json();
        const touch = document.querySelector('link[rel=apple-touch-icon]').getAttribute('href');
        const all = manifest.icons.concat([{ src: touch, sizes: '180x180', purpose: 'ios' }]);
        const out = [];
        for (const icon of all) {
          const blob = await (await fetch(icon.src)).blob();
          const entry = { sizes: icon.sizes, purpose: icon.purpose, type: blob.type };
          if (blob.type === 'image/png') {
            const image = await createImageBitmap(blob);
            const c = new OffscreenCanvas(image.width, image.height);
            const g = c.getContext('2d');
            g.drawImage(image, 0, 0);
            entry.drawn = image.width + 'x' + image.height;
            entry.corners = [[0, 0], [image.width - 1, 0], [0, image.height - 1],
              [image.width - 1, image.height - 1]].map(([x, y]) => g.getImageData(x, y, 1, 1).data[3]);
          }
          out.push(entry);
        }
        return { id: manifest.id, lang: manifest.lang, icons: out };
      });
      assert.deepEqual([icons.id, icons.lang], ['./', 'zh-CN']);
      const png = icons.icons.filter((i) => i.type === 'image/png');
      assert.deepEqual(png.map((i) => i.purpose + ' ' + i.sizes).sort(), ['any 192x192',
        'any 512x512', 'ios 180x180', 'maskable 192x192', 'maskable 512x512']);
      for (const icon of png) {
        assert.equal(icon.drawn, icon.sizes, icon.purpose);
        const filled = icon.purpose !== 'any';
        assert.deepEqual(icon.corners, [0, 0, 0, 0].map(() => (filled ? 255 : 0)),
          icon.purpose + ' ' + icon.sizes);
      }

      // The next visit comes from the copy: at most, the browser asks whether the worker changed.
      seen.requests.clear();
      await page.reload();
      await page.waitForFunction(() => window.quellmark.firstFrameMs !== null, { timeout: 30000 });
      await new Promise((r) => setTimeout(r, 1000));
      assert.deepEqual([...seen.requests.keys()].filter((k) => k !== '/sw.js 200'), []);
      assert.deepEqual(page.errors, []);
    } finally {
      await browser.close();
      served.server.close();
    }
  });

test('on a network address, plain http says what will not work; https has it all',
  async (t) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quellmark-cert-'));
    execFileSync(path.join(__dirname, '../../scripts/web-cert.sh'), [dir, 'quellmark.test']);
    const tls = { cert: fs.readFileSync(path.join(dir, 'server.pem')),
      key: fs.readFileSync(path.join(dir, 'server.key')) };
    // The browser trusts the machine's certificate as a phone does once it is installed.
    const spki = crypto.createHash('sha256').update(crypto.createPublicKey(tls.cert)
      .export({ type: 'spki', format: 'der' })).digest('base64');
    const plain = await b.site(0, { host: 'quellmark.test' });
    const secure = await b.site(0, { host: 'quellmark.test', tls });
    const browser = await b.launch(b.profile(), { args: [
      '--host-resolver-rules=MAP quellmark.test 127.0.0.1',
      '--ignore-certificate-errors-spki-list=' + spki] });
    const cases = [
      { what: 'http', url: plain.url, secure: false },
      { what: 'https', url: secure.url, secure: true },
    ];
    try {
      for (const c of cases) {
        await t.test(c.what, async () => {
          const page = await b.phonePage(browser);
          assert.equal((await b.open(page, c.url)).failed, null);
          const seenThere = await page.evaluate(() => ({ secure: isSecureContext,
            offline: 'serviceWorker' in navigator, wakeLock: 'wakeLock' in navigator,
            locks: 'locks' in navigator }));
          assert.deepEqual(seenThere, { secure: c.secure, offline: c.secure, wakeLock: c.secure,
            locks: c.secure });
          const said = (await b.notices(page)).filter((n) => /HTTPS/.test(n));
          if (c.secure) {
            assert.deepEqual(said, []);
            assert.equal((await offlineCopy(page)).names.length, 1);
            await page.waitForFunction(() => window.quellmark.awake(), { timeout: 5000 });
          } else {
            assert.equal(said.length, 1);
            for (const what of ['离线', '屏幕', '标签页']) assert.ok(said[0].includes(what), what);
          }
          assert.deepEqual(page.errors, []);
          await page.close();
        });
      }
    } finally {
      await browser.close();
      plain.server.close();
      secure.server.close();
    }
  });
