// Nothing of the play is lost when the page goes, in WebKit and in Gecko too (chromium has
// page.test.js): a run plays, the page is reloaded, then its tab is closed and a new one
// opened, and each time the play time is still there, to the moment the page went.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { serve } = require('../serve.js');
const { ENGINES } = require('./engines.js');

const SITE = process.env.QM_SITE || require('path').join(__dirname, '../../build/web/site');

// A run already set up (the physical school, difficulty 1, the companion picked): the battle
// starts at once.
const RUN = { format: 1, ints: { quedingkaishi: 1, wuqixuanze: 1, nandu: 1, fujixuanze: 4 },
  floats: {} };

function seed(record) {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('quellmark', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('save');
    open.onsuccess = () => {
      const tx = open.result.transaction('save', 'readwrite');
      tx.objectStore('save').put(record, 'current');
      tx.oncomplete = () => {
        open.result.close();
        resolve(true);
      };
      tx.onabort = () => reject(tx.error);
    };
    open.onerror = () => reject(open.error);
  });
}

// How the game stands, once it has drawn its first frame (null before).
function standing() {
  const q = window.quellmark;
  if (!q || (q.firstFrameMs === null && q.failed === null)) return null;
  const d = q.failed === null ? q.dump() : null;
  return { failed: q.failed, notices: q.notices, shown: d && d.shown,
    played: d && d.fields.zonggongtime };
}

async function until(engine, test, what, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const s = await engine.run(standing).catch(() => null); // a page mid-load may not answer
    if (s && test(s)) return s;
    if (Date.now() > end) throw new Error(engine.name + ': timed out waiting for ' + what +
      '; the page shows ' + JSON.stringify(s));
    await new Promise((r) => setTimeout(r, 200));
  }
}

for (const e of ENGINES) {
  const why = e.why();
  test(e.name + ': a reload and a closed tab keep the play to the moment the page went',
    { skip: why || false }, async (t) => {
      const served = await serve(SITE, '127.0.0.1', 0);
      const url = 'http://127.0.0.1:' + served.address().port + '/';
      const engine = await e.open();
      try {
        t.diagnostic(engine.name);
        // The save is put in place from a page of the site's own that is not the game.
        await engine.goto(url + 'icon.svg');
        assert.equal(await engine.run(seed, RUN), true);
        await engine.goto(url);
        const up = await until(engine, (s) => s.played !== null && s.played > 0.5 ||
          s.failed !== null, 'the battle');
        assert.equal(up.failed, null);
        assert.deepEqual(up.shown, [], 'the run setup shows: the seeded run was not read');

        const goes = [
          { how: 'a reload', go: () => engine.reload() },
          { how: 'a closed tab', go: () => engine.newTab(url) },
        ];
        for (const g of goes) {
          const before = await until(engine, (s) => s.played > up.played + 3, 'play');
          await g.go();
          const after = await until(engine, (s) => s.played !== null || s.failed !== null,
            'the game after ' + g.how);
          assert.equal(after.failed, null, g.how);
          assert.deepEqual(after.notices, [], g.how);
          assert.ok(after.played >= before.played, g.how + ': the play time went from ' +
            before.played + ' s back to ' + after.played + ' s');
          up.played = after.played;
        }
        if (engine.errors) assert.deepEqual(engine.errors, []);
      } finally {
        await engine.close();
        served.close();
      }
    });
}
