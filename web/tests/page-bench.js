// The page benchmark (not a pass/fail test): the crowded stage 45 and the boss stage 90, set up
// as their recorded scenarios set them up, played in Debian's chromium at a phone's viewport
// with the CPU slowed 1x, 4x and 6x. Prints the game's own work a frame (simulation and drawing
// calls, as the game times it), its mean, p95 and p99, and the frames a second the page drew.
//   node web/tests/page-bench.js [--scenario heavy-45,boss-90] [--rates 1,4,6]
//        [--warmup SECONDS] [--seconds SECONDS] [--profile PREFIX]
// --profile also records a profile of the page in each measured window (PREFIX-NAME-Rx.cpuprofile,
// for DevTools) and prints where the time went; a build linked with --profiling-funcs names the
// wasm's functions. The profiler's own cost shows in the figures of such a run.
'use strict';
const fs = require('fs');
const path = require('path');
const b = require('./browser.js');

const SCENARIOS = path.join(__dirname, '../../tests/scenarios');

function options(argv) {
  const o = { scenarios: ['heavy-45', 'boss-90'], rates: [1, 4, 6], warmup: null, seconds: null,
    profile: null };
  for (let i = 0; i < argv.length; ++i) {
    const value = argv[i + 1];
    if (argv[i] === '--scenario' && value) o.scenarios = value.split(',');
    else if (argv[i] === '--rates' && value) o.rates = value.split(',').map(Number);
    else if (argv[i] === '--warmup' && value) o.warmup = Number(value);
    else if (argv[i] === '--seconds' && value) o.seconds = Number(value);
    else if (argv[i] === '--profile' && value) o.profile = value;
    else throw new Error('unknown option ' + argv[i] + '; see the top of ' + __filename);
    ++i;
  }
  if (o.rates.some((r) => !(r >= 1)) || !(o.warmup === null || o.warmup >= 0) ||
    !(o.seconds === null || o.seconds > 0))
    throw new Error('rates are 1 or more, --warmup 0 or more, --seconds more than 0');
  return o;
}

// The values a scenario stores before its first load: its store-int and store-float lines.
function scenarioSave(name) {
  const ints = {};
  const floats = {};
  const bits = new DataView(new ArrayBuffer(4));
  for (const raw of fs.readFileSync(path.join(SCENARIOS, name + '.qms'), 'utf8').split('\n')) {
    const [command, key, value] = raw.replace(/#.*/, '').trim().split(/\s+/);
    if (command === 'load') break;
    if (command === 'store-int') ints[key] = Number(value);
    if (command === 'store-float') {
      bits.setFloat32(0, Number(value));
      floats[key] = bits.getUint32(0);
    }
  }
  return { format: 1, ints, floats };
}

// Puts the save in place of the site's, as the page's store keeps it.
async function seed(browser, url, record) {
  await b.withDatabase(browser, url, (r) => new Promise((resolve, reject) => {
    const open = indexedDB.open('quellmark', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('save');
    open.onsuccess = () => {
      const tx = open.result.transaction('save', 'readwrite');
      tx.objectStore('save').clear();
      tx.objectStore('save').put(r, 'current');
      tx.oncomplete = () => {
        open.result.close();
        resolve();
      };
      tx.onabort = () => reject(tx.error);
    };
    open.onerror = () => reject(open.error);
  }), record);
}

function summary(ms, frames, seconds) {
  const sorted = [...ms].sort((x, y) => x - y);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  const mean = sorted.reduce((s, x) => s + x, 0) / sorted.length;
  return { mean, p95: at(0.95), p99: at(0.99), max: sorted[sorted.length - 1],
    fps: frames / seconds, frames };
}

// The functions that took the most time themselves, from a DevTools profile.
function hottest(profile, count) {
  const self = new Map();
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const gaps = profile.timeDeltas;
  let total = 0;
  profile.samples.forEach((id, i) => {
    const f = byId.get(id).callFrame;
    const name = (f.functionName || '(anonymous)') + (f.url ? ' ' + path.basename(f.url) : '');
    const ms = (gaps[i] || 0) / 1000;
    total += ms;
    self.set(name, (self.get(name) || 0) + ms);
  });
  return [...self.entries()].sort((x, y) => y[1] - x[1]).slice(0, count)
    .map(([name, ms]) => (100 * ms / total).toFixed(1).padStart(5) + '%  ' + name).join('\n');
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Each run is a page of its own, loaded with the scenario's save and slowed from its first
// frame on, as a slow phone plays the stage from its start: the window measured is where the
// stage is at its busiest while the heroes still stand (stage 45: its crowd of 100 to 124 tanks,
// 18 to 30 s in; stage 90: the boss fight, 5 to 20 s in).
const WINDOWS = { 'heavy-45': { warmup: 18, seconds: 12 }, 'boss-90': { warmup: 5, seconds: 15 } };

async function run(served, name, rate, o) {
  const browser = await b.launch(b.profile(), { gpu: true });
  try {
    await seed(browser, served.url, scenarioSave(name));
    const page = await b.phonePage(browser);
    const opened = await b.open(page, served.url);
    if (opened.failed) throw new Error(name + ': the page failed: ' + opened.failed);
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    const win = WINDOWS[name] || { warmup: 10, seconds: 15 };
    await sleep((o.warmup === null ? win.warmup : o.warmup) * 1000);
    const seconds = o.seconds === null ? win.seconds : o.seconds;
    if (o.profile) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
      await cdp.send('Profiler.start');
    }
    const first = await b.dump(page);
    await page.evaluate(() => window.quellmark.frameWork());
    const began = Date.now();
    await sleep(seconds * 1000);
    const work = await page.evaluate(() => window.quellmark.frameWork());
    const took = (Date.now() - began) / 1000;
    if (o.profile) {
      const { profile } = await cdp.send('Profiler.stop');
      const file = o.profile + '-' + name + '-' + rate + 'x.cpuprofile';
      fs.writeFileSync(file, JSON.stringify(profile));
      console.log('== ' + name + ' at ' + rate + 'x: ' + file + '\n' + hottest(profile, 40));
    }
    const last = await b.dump(page);
    if (page.errors.length) throw new Error(name + ': ' + page.errors.join('; '));
    return Object.assign({ name, rate, stage: last.fields.guanka,
      enemies: first.counts.enemies + '-' + last.counts.enemies,
      heroes: Math.min(first.counts.heroes, last.counts.heroes) },
    summary(work.ms, work.frames, took));
  } finally {
    await browser.close();
  }
}

async function main() {
  const o = options(process.argv.slice(2));
  const loadBefore = require('os').loadavg()[0];
  const served = await b.site();
  const rows = [];
  try {
    for (const name of o.scenarios)
      for (const rate of o.rates) {
        rows.push(await run(served, name, rate, o));
        process.stderr.write(JSON.stringify(rows[rows.length - 1]) + '\n');
      }
  } finally {
    served.server.close();
  }
  const f = (x) => x.toFixed(2).padStart(7);
  console.log('scenario   cpu   mean ms  p95 ms  p99 ms  max ms    fps  frames  stage  tanks  heroes');
  for (const r of rows)
    console.log(r.name.padEnd(9) + (r.rate + 'x').padStart(5) + ' ' + f(r.mean) + ' ' + f(r.p95) +
      ' ' + f(r.p99) + ' ' + f(r.max) + ' ' + r.fps.toFixed(1).padStart(6) +
      String(r.frames).padStart(8) + String(r.stage).padStart(7) + r.enemies.padStart(9) +
      String(r.heroes).padStart(6));
  console.log('(the game\'s own work a frame, simulation and drawing calls, and the frames a ' +
    'second the page drew; 390 x 844 at a pixel ratio of 3 in headless chromium, the CPU slowed ' +
    'from the first frame; tanks: on the field when the window began and ended; the machine\'s ' +
    'load average ' + loadBefore.toFixed(1) + ' at the start, ' +
    require('os').loadavg()[0].toFixed(1) + ' at the end)');
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
