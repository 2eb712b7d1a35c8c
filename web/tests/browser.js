// Helpers for the page tests: the site served on loopback, Debian's chromium driven by
// puppeteer-core at a phone's viewport, and taps on the game's buttons as a player makes them.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve } = require('../serve.js');

// scripts/web-test.sh installs puppeteer-core under build/web/node.
const puppeteer = require(process.env.QM_PUPPETEER ||
  path.join(__dirname, '../../build/web/node/node_modules/puppeteer-core'));
const SITE = process.env.QM_SITE || path.join(__dirname, '../../build/web/site');
const CHROMIUM = process.env.QM_CHROMIUM || '/usr/bin/chromium';

// A mid-size phone: 390 x 844 CSS pixels at a pixel ratio of 3.
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const PHONE_AGENT = 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 ' +
  '(KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36';

// Serves the site on a free loopback port; later servers can take the same port (the same
// origin keeps the same save and offline copy). tls: {cert, key} serves https.
async function site(port = 0, { root = SITE, tls = null, host = '127.0.0.1' } = {}) {
  const server = await serve(root, '127.0.0.1', port, tls);
  return { server, port: server.address().port,
    url: (tls ? 'https://' : 'http://') + host + ':' + server.address().port + '/' };
}

// Counts what a server sends: requests per path and status ("/x.js 200"), the Content-Encoding
// of each, and the bytes of the bodies.
function countServed(server) {
  const seen = { requests: new Map(), encodings: new Map(), bytes: 0 };
  server.on('request', (req, res) => {
    const name = new URL(req.url, 'http://x').pathname;
    const write = res.write.bind(res);
    const end = res.end.bind(res);
    const add = (chunk) => {
      if (chunk && typeof chunk !== 'function') seen.bytes += Buffer.byteLength(chunk);
    };
    res.write = (chunk, ...rest) => (add(chunk), write(chunk, ...rest));
    res.end = (chunk, ...rest) => (add(chunk), end(chunk, ...rest));
    res.on('finish', () => {
      const key = name + ' ' + res.statusCode;
      seen.requests.set(key, (seen.requests.get(key) || 0) + 1);
      seen.encodings.set(name, res.getHeader('Content-Encoding') || null);
    });
  });
  return seen;
}

function profile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'quellmark-browser-'));
}

// gpu: SwiftShader composites the page as a phone's GPU would, rather than the page being read
// back for a software compositor on the page's own thread every frame (the benchmark's view);
// args: flags of a test's own (a browser without WebGL).
async function launch(userDataDir, { gpu = false, args = [] } = {}) {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir,
    args: ['--no-sandbox', '--enable-unsafe-swiftshader',
      ...(gpu ? ['--use-angle=swiftshader', '--ignore-gpu-blocklist'] : ['--use-gl=swiftshader']),
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding', ...args],
  });
}

// A new tab at the phone's viewport; page errors are collected for the test to check.
async function phonePage(browser) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.emulate({ viewport: PHONE, userAgent: PHONE_AGENT });
  return page;
}

// Loads the game and waits for its first frame (or the page's message when it refused).
async function open(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.quellmark &&
    (window.quellmark.firstFrameMs !== null || window.quellmark.failed !== null),
  { timeout: 30000 });
  return page.evaluate(() => ({ failed: window.quellmark.failed,
    firstFrameMs: window.quellmark.firstFrameMs }));
}

const dump = (page) => page.evaluate(() => window.quellmark.dump());

async function waitFor(page, test, what, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const d = await dump(page);
    if (test(d)) return d;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what + '; shown: ' +
      JSON.stringify(d.shown));
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Where the button lies on the page, in CSS pixels: the game lays its screen out in them.
async function buttonPoint(page, name) {
  return page.evaluate((n) => {
    const r = window.quellmark.button(n);
    if (!r) return null;
    const box = document.getElementById('canvas').getBoundingClientRect();
    return { x: box.left + r.x + r.w / 2, y: box.top + r.y + r.h / 2 };
  }, name);
}

// Taps (or, with mouse, clicks) the button as a player would.
async function tap(page, name, { mouse = false } = {}) {
  const p = await buttonPoint(page, name);
  if (!p) throw new Error('the button ' + name + ' cannot be pressed now');
  if (mouse) await page.mouse.click(p.x, p.y);
  else await page.touchscreen.tap(p.x, p.y);
}

// Runs an IndexedDB job on the site's origin in a page of its own, the game not running.
async function withDatabase(browser, url, job, arg) {
  const page = await browser.newPage();
  await page.goto(url + 'manifest.webmanifest');
  const result = await page.evaluate(job, arg);
  await page.close();
  return result;
}

// Where the page's own element lies, for a tap on it.
async function tapElement(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

// The notices the page shows now.
const notices = (page) => page.$$eval('#notices .notice span',
  (all) => all.map((n) => n.textContent));

module.exports = { site, countServed, profile, launch, phonePage, open, dump, waitFor, tap,
  tapElement, notices, withDatabase, SITE, PHONE };
