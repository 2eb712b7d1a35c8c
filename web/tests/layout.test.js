// The page's screen on the phones players hold, in Debian's chromium: upright and on its side,
// with a notch and a home bar, turned while a run plays, and in a browser without WebGL.
// Screenshots of every size are written to build/web/shots/ to be looked at.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const b = require('./browser.js');

const SHOTS = path.join(__dirname, '../../build/web/shots');

const SIZES = [
  { name: '360x640', width: 360, height: 640, deviceScaleFactor: 2 },
  { name: '390x844', width: 390, height: 844, deviceScaleFactor: 3, safe: [47, 0, 34, 0] },
  { name: '412x915', width: 412, height: 915, deviceScaleFactor: 2.625 },
  { name: '430x932', width: 430, height: 932, deviceScaleFactor: 3, safe: [59, 0, 34, 0] },
  { name: '844x390', width: 844, height: 390, deviceScaleFactor: 3, safe: [0, 47, 21, 47] },
  { name: '915x412', width: 915, height: 412, deviceScaleFactor: 2.625 },
];

const FIGURES = ['guankashutxt', 'jinbitxt', 'zhujidengjitxt'];

// What the rules of the phone screen find wrong with one laid-out frame.
function faults(layout, size) {
  const out = [];
  const [top, right, bottom, left] = size.safe || [0, 0, 0, 0];
  const taps = [];
  for (const c of layout.controls) {
    const r = c.tap;
    if (r.w < 44 || r.h < 44) out.push(`${c.name} is ${r.w}x${r.h}`);
    if (r.x < left - 0.5 || r.y < top - 0.5 || r.x + r.w > size.width - right + 0.5 ||
      r.y + r.h > size.height - bottom + 0.5) out.push(`${c.name} lies outside the safe area`);
    for (const t of taps) {
      const w = Math.min(r.x + r.w, t.tap.x + t.tap.w) - Math.max(r.x, t.tap.x);
      const h = Math.min(r.y + r.h, t.tap.y + t.tap.h) - Math.max(r.y, t.tap.y);
      const nested = c.within === t.name || t.within === c.name;
      if (w > 0.5 && h > 0.5 && !nested) out.push(`${c.name} overlaps ${t.name}`);
    }
    taps.push(c);
  }
  for (const t of layout.texts) {
    const least = FIGURES.includes(t.name) ? 16 : 12;
    if (t.fontSize < least) out.push(`${t.name} "${t.text}" at ${t.fontSize} px`);
    if (!t.fits && !t.floating) out.push(`${t.name} "${t.text}" does not fit`);
  }
  const landscape = size.width > size.height;
  if (layout.coverage < (landscape ? 0.9 : 0.95)) out.push(`coverage ${layout.coverage}`);
  if (layout.orientation !== (landscape ? 'landscape' : 'portrait'))
    out.push(`laid out ${layout.orientation}`);
  if (layout.viewport.width !== size.width || layout.viewport.height !== size.height)
    out.push(`laid out for ${layout.viewport.width}x${layout.viewport.height}`);
  return out;
}

// Waits until the game has laid its screen out for the page's current size.
async function layoutFor(page, size) {
  await page.waitForFunction((w, h) => {
    const l = window.quellmark.layout();
    return l && l.viewport && l.viewport.width === w && l.viewport.height === h;
  }, { timeout: 10000 }, size.width, size.height);
  return page.evaluate(() => window.quellmark.layout());
}

let served;
let browser;

before(async () => {
  served = await b.site();
  browser = await b.launch(b.profile());
  fs.mkdirSync(SHOTS, { recursive: true });
});

after(async () => {
  if (browser) await browser.close().catch(() => {});
  if (served) served.server.close();
});

test('at every phone size the controls are for fingers, the texts read and the game fills ' +
  'the screen, and turning the phone lays it out again', async (t) => {
  const page = await b.phonePage(browser);
  assert.equal((await b.open(page, served.url)).failed, null);
  // Through the run's setup to the battle, as a player taps it.
  for (const name of ['XuanzeWuli', 'Nandu1', 'QuedingKaishi']) {
    await page.waitForFunction((n) => window.quellmark.button(n) !== null, {}, name);
    await b.tap(page, name);
  }
  await page.waitForFunction(() => window.quellmark.button('Fuji01') !== null);
  await b.tap(page, 'Fuji01');
  await b.waitFor(page, (d) => d.fields.fujixuanze === 1, 'the battle');
  const started = (await b.dump(page)).fields.zonggongtime;
  for (const size of SIZES) {
    await page.setViewport({ width: size.width, height: size.height,
      deviceScaleFactor: size.deviceScaleFactor, isMobile: true, hasTouch: true });
    const [top, right, bottom, left] = size.safe || [0, 0, 0, 0];
    await page.evaluate((e) => window.quellmark.setSafeArea(...e), [top, right, bottom, left]);
    const layout = await layoutFor(page, size);
    const found = faults(layout, size);
    assert.deepEqual(found, [], size.name);
    fs.writeFileSync(path.join(SHOTS, 'battle-' + size.name + '.png'), await page.screenshot());
    t.diagnostic(`${size.name}: ${layout.controls.length} controls, ${layout.texts.length} ` +
      `texts, coverage ${layout.coverage}`);
  }
  // The run played on through every turn of the phone.
  const d = await b.dump(page);
  assert.ok(d.fields.zonggongtime > started, 'the run stopped while the screen turned');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('without WebGL, at a pixel ratio of 3, the picture fills the canvas and a tap lands on ' +
  'the control where it is drawn', async () => {
  const own = await b.launch(b.profile(), { args: ['--disable-webgl', '--disable-3d-apis'] });
  try {
    const page = await b.phonePage(own);
    assert.equal((await b.open(page, served.url)).failed, null);
    const seen = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const ctx = c.getContext('2d');
      const l = window.quellmark.layout();
      const r = window.quellmark.button('XuanzeWuli');
      const px = (x, y) => Array.from(ctx.getImageData(Math.floor(x), Math.floor(y), 1, 1).data);
      return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight,
        ratio: l.viewport.pixelRatio, button: px(r.x + r.w / 2, r.y + r.h * 0.7),
        corner: px(c.width - 4, c.height - 4), beside: px(r.x + r.w / 2, r.y - 30) };
    });
    // One canvas pixel a CSS pixel, drawn to its far corner.
    assert.equal(seen.w, seen.cssW);
    assert.equal(seen.h, seen.cssH);
    assert.equal(seen.ratio, 1);
    assert.ok(seen.corner[3] === 255 && seen.corner.slice(0, 3).some((v) => v > 8),
      'the far corner is blank: ' + seen.corner);
    // Where the layout says the school button is, its face is drawn (bluer than the screen
    // around it).
    assert.ok(seen.button[2] > seen.beside[2] + 40, 'no button drawn there: ' + seen.button +
      ' beside ' + seen.beside);
    await b.tap(page, 'XuanzeWuli');
    await b.waitFor(page, (d) => d.fields.wuqixuanze === 1, 'the tap on the school');
    assert.deepEqual(page.errors, []);
  } finally {
    await own.close().catch(() => {});
  }
});
