// The first visit on a slow phone line and the offline second visit, measured (not a pass/fail
// test): node web/tests/load-bench.js [--runs N]
// The network is DevTools' own Slow 4G profile (1.44 Mbit/s down, 562.5 ms a request), applied
// to the page and to its service worker. Prints, per run, when the first frame came, the
// bytes on the wire and each file's requests as the server saw them.
'use strict';
const b = require('./browser.js');

const SLOW_4G = { offline: false, download: ((1.6 * 1000 * 1000) / 8) * 0.9,
  upload: ((750 * 1000) / 8) * 0.9, latency: 150 * 3.75 };

// Throttles the page and every worker of the browser, those that come later too.
async function throttle(browser, page, conditions) {
  await page.emulateNetworkConditions(conditions);
  const apply = async (target) => {
    if (!['service_worker', 'shared_worker', 'worker'].includes(target.type())) return;
    try {
      const session = await target.createCDPSession();
      await session.send('Network.enable');
      await session.send('Network.emulateNetworkConditions', conditions);
    } catch (e) { /* a target that went away */ }
  };
  browser.on('targetcreated', apply);
  await Promise.all(browser.targets().map(apply));
}

// In the page: the moment (since navigation began) the game showed its first frame.
function noteFirstFrame() {
  const look = () => {
    if (window.quellmark && window.quellmark.firstFrameMs !== null) {
      window.qmFirstFrameAt = performance.now();
      return;
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

async function run() {
  const served = await b.site();
  const seen = b.countServed(served.server);
  const browser = await b.launch(b.profile());
  try {
    const page = await b.phonePage(browser);
    await throttle(browser, page, SLOW_4G);
    await page.evaluateOnNewDocument(noteFirstFrame);
    const t0 = Date.now();
    const first = await b.open(page, served.url);
    if (first.failed) throw new Error('the page failed: ' + first.failed);
    const frameMs = await page.evaluate(() => window.qmFirstFrameAt);
    const steps = await page.evaluate(() => {
      const at = (name) => {
        const m = performance.getEntriesByName(name)[0];
        return m ? Math.round(m.startTime) : null;
      };
      const wasm = performance.getEntriesByType('resource').find((e) => /\.wasm$/.test(e.name));
      return { html: Math.round(performance.getEntriesByType('navigation')[0].responseEnd),
        wasm: wasm ? Math.round(wasm.responseEnd) : null, compiled: at('quellmark-compiled'),
        ready: at('quellmark-ready') };
    });
    // Let the offline copy settle before the second visit.
    await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready);
    await new Promise((r) => setTimeout(r, 3000));
    const wall = Date.now() - t0;
    const requests = [...seen.requests.entries()].sort();
    const bytes = seen.bytes;
    await page.close();
    served.server.closeAllConnections();
    await new Promise((r) => served.server.close(r));
    const offlinePage = await b.phonePage(browser);
    const offline = await b.open(offlinePage, served.url);
    return { frameMs, steps, wall, bytes, requests,
      offlineMs: offline.failed ? null : offline.firstFrameMs, offlineFailed: offline.failed };
  } finally {
    await browser.close().catch(() => {});
    served.server.close();
  }
}

async function main() {
  const at = process.argv.indexOf('--runs');
  const runs = at > 0 ? Number(process.argv[at + 1]) : 3;
  for (let i = 0; i < runs; ++i) {
    const r = await run();
    console.log('run ' + (i + 1) + ': first frame ' + (r.frameMs / 1000).toFixed(2) +
      ' s after navigation, ' + (r.bytes / 1024).toFixed(0) + ' KiB on the wire; offline ' +
      'second visit ' + (r.offlineMs === null ? 'FAILED ' + r.offlineFailed :
        (r.offlineMs / 1000).toFixed(2) + ' s'));
    console.log('  ms after navigation: page ' + r.steps.html + ', wasm ' + r.steps.wasm +
      ', compiled ' + r.steps.compiled + ', ready ' + r.steps.ready + ', first frame ' +
      Math.round(r.frameMs));
    for (const [what, n] of r.requests) console.log('  ' + n + ' x ' + what);
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
