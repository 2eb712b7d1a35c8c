// The browser save under node, over a scripted IndexedDB: one write in flight with the newest
// batch winning, the replaced record kept as backup, failed writes tried again, damaged
// records kept aside, and the one-player lock.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { SaveStore, StoreError, seal, NEWEST } = require('../store.js');
const { FakeIndexedDB, FakeLocks, FakeStorage } = require('./fake-idb.js');

const tick = () => new Promise((r) => setImmediate(r));
const save = (gold) => ({ ints: { jinbi: gold }, floats: { jinkuanghuifuZongtime: 1073741824 } });
const stored = (record) => record && { ints: record.ints, floats: record.floats };

function makeStore(idb = new FakeIndexedDB(), extra = {}) {
  const errors = [];
  const store = new SaveStore(Object.assign({ indexedDB: idb, locks: new FakeLocks(),
    now: () => new Date(Date.UTC(2026, 11, 24, 8, 30, 5)), onError: (m) => errors.push(m),
    retryMs: 5, lockWaitMs: 20 }, extra));
  return { idb, store, errors };
}

test('one write is in flight at a time and only the newest batch waits behind it', async () => {
  const { idb, store } = makeStore();
  assert.deepEqual(await store.open(), { record: null, notices: [] });
  idb.holdWrites = true;
  store.write(save(1), false);
  store.write(save(2), false);
  store.write(save(3), true);
  await tick();
  assert.equal(idb.held.length, 1, 'a second write went out while one was in flight');
  assert.equal(store.settled(), false);
  idb.release();
  assert.deepEqual(stored(idb.record('current')), save(1));
  await tick();
  assert.equal(idb.held.length, 1);
  idb.release();
  // Batch 2 was overtaken by 3 before it went out; the record 3 replaced is the backup.
  assert.deepEqual(stored(idb.record('current')), save(3));
  assert.deepEqual(stored(idb.record('backup')), save(1));
  assert.equal(store.settled(), true);
  assert.equal(store.written, 2);
  await store.whenSettled();
});

test('flush sends the newest batch at once, queued behind the one in flight', async () => {
  const { idb, store } = makeStore();
  await store.open();
  idb.holdWrites = true;
  store.write(save(1), false);
  store.write(save(2), false);
  store.flush();
  await tick();
  assert.equal(idb.held.length, 2);
  const settled = store.whenSettled();
  idb.release();
  idb.release();
  await settled;
  assert.deepEqual(stored(idb.record('current')), save(2));
  assert.deepEqual(stored(idb.record('backup')), save(1));
});

test('a failed write is reported and tried again with the newest batch', async () => {
  // The page hears of a record only once it is in IndexedDB (it asks the browser to keep the
  // save after the first).
  let written = 0;
  const { idb, store, errors } = makeStore(undefined, { onWritten: () => ++written });
  await store.open();
  idb.holdWrites = true;
  store.write(save(1), false);
  await tick();
  idb.release(new Error('the disk is full'));
  assert.match(errors[0], /无法写入存档：the disk is full/);
  assert.equal(written, 0);
  store.write(save(2), false); // arrives while waiting to try again: it is the one tried
  await new Promise((r) => setTimeout(r, 20));
  assert.equal(idb.held.length, 1);
  idb.release();
  assert.deepEqual(stored(idb.record('current')), save(2));
  assert.equal(store.settled(), true);
  assert.equal(written, 1);
});

test('a reopened store plays the last record and turns it into the backup on its next write',
  async () => {
    const idb = new FakeIndexedDB();
    const first = makeStore(idb);
    await first.store.open();
    first.store.write(save(7), true);
    await first.store.whenSettled();

    const second = makeStore(idb);
    const opened = await second.store.open();
    assert.deepEqual(opened, { record: save(7), notices: [] });
    second.store.write(save(8), false);
    await second.store.whenSettled();
    assert.deepEqual(stored(idb.record('backup')), save(7));
    assert.deepEqual(stored(idb.record('current')), save(8));
  });

test('a record that cannot be read is kept aside, reported, and play goes on from the backup',
  async (t) => {
    const good = Object.assign({ format: 1, seq: 4 }, save(40));
    const cases = [
      { name: 'not a record', current: 'hello' },
      { name: 'a format of the future', current: Object.assign({}, good, { format: 2 }) },
      { name: 'ints missing', current: { format: 1, floats: {} } },
      { name: 'an int beyond 32 bits', current: { format: 1, ints: { jinbi: 2 ** 31 }, floats: {} } },
      { name: 'a fraction among the ints', current: { format: 1, ints: { jinbi: 1.5 }, floats: {} } },
      { name: 'float bits that are negative', current: { format: 1, ints: {}, floats: { a: -1 } } },
      { name: 'a key of both kinds', current: { format: 1, ints: { a: 1 }, floats: { a: 1 } } },
    ];
    for (const c of cases) {
      await t.test(c.name, async () => {
        const { idb, store } = makeStore();
        idb.put('current', c.current);
        idb.put('backup', good);
        const opened = await store.open();
        assert.deepEqual(opened.record, save(40));
        assert.equal(opened.notices.length, 1);
        assert.match(opened.notices[0],
          /^此浏览器中的存档无法读取（.+），已另存为“damaged-20261224-083005”，游戏从备份继续。$/);
        assert.deepEqual(idb.record('damaged-20261224-083005'), c.current);
        assert.deepEqual(idb.record('current'), good);
      });
    }

    await t.test('with no healthy backup a new run starts and both stay aside', async () => {
      const { idb, store } = makeStore();
      idb.put('current', 'hello');
      idb.put('backup', { format: 1 });
      const opened = await store.open();
      assert.equal(opened.record, null);
      assert.match(opened.notices[0], /也没有完好的备份：开始新的一局。$/);
      assert.deepEqual(idb.keys(), ['damaged-20261224-083005', 'damaged-20261224-083005-backup']);
    });

    await t.test('a record whose read fails goes on from the backup', async () => {
      const { idb, store } = makeStore();
      idb.put('current', good);
      idb.put('backup', Object.assign({}, good, save(39)));
      idb.unreadable.add('current');
      const opened = await store.open();
      assert.deepEqual(opened.record, save(39));
      assert.equal(opened.notices[0],
        '此浏览器中的存档无法读取（the record cannot be read），游戏从备份继续。');
    });
  });

test('a save already open in another tab, or no IndexedDB at all, is refused clearly',
  async (t) => {
    await t.test('another tab', async () => {
      const locks = new FakeLocks();
      const idb = new FakeIndexedDB();
      await makeStore(idb, { locks }).store.open();
      const second = makeStore(idb, { locks });
      await assert.rejects(second.store.open(),
        (e) => e instanceof StoreError && /已经在此浏览器的另一个标签页或窗口中打开/.test(e.message));
    });
    await t.test('no IndexedDB', async () => {
      const { store } = makeStore(null, { indexedDB: null });
      await assert.rejects(store.open(),
        (e) => e instanceof StoreError && /不能保存存档（IndexedDB 不存在/.test(e.message));
    });
  });

test('a write that failed never becomes the backup: the backup is the record read back healthy',
  async () => {
    const idb = new FakeIndexedDB();
    const first = makeStore(idb);
    await first.store.open();
    first.store.write(save(1), true);
    await first.store.whenSettled();

    const { store, errors } = makeStore(idb);
    await store.open();
    idb.holdWrites = true;
    store.write(save(2), false);
    await tick();
    idb.release(new Error('the disk is full'));
    assert.equal(errors.length, 1);
    store.write(save(3), false);
    await new Promise((r) => setTimeout(r, 20));
    idb.release();
    assert.deepEqual(stored(idb.record('current')), save(3));
    assert.deepEqual(stored(idb.record('backup')), save(1), 'the failed batch became the backup');
  });

test('a damaged record met by a write is kept aside, never made the backup', async () => {
  const { idb, store } = makeStore();
  await store.open();
  store.write(save(1), false);
  await store.whenSettled();
  store.write(save(2), false);
  await store.whenSettled();
  idb.put('current', { format: 1, ints: { jinbi: 0.5 }, floats: {} });
  store.write(save(3), false);
  await store.whenSettled();
  assert.deepEqual(stored(idb.record('current')), save(3));
  assert.deepEqual(stored(idb.record('backup')), save(1));
  assert.deepEqual(idb.record('damaged-20261224-083005'), { format: 1, ints: { jinbi: 0.5 }, floats: {} });
});

test('damaged records get names of their own and only the newest few are kept', async () => {
  const { KEEP_DAMAGED } = require('../store.js');
  const idb = new FakeIndexedDB();
  const good = Object.assign({ format: 1, seq: 1 }, save(40));
  const runs = KEEP_DAMAGED + 2;
  for (let n = 1; n <= runs; ++n) {
    idb.put('current', { format: 1, ints: { which: n }, floats: 'broken' });
    idb.put('backup', good);
    const { store } = makeStore(idb); // every one in the same second
    const opened = await store.open();
    assert.deepEqual(opened.record, save(40));
  }
  const kept = idb.keys().filter((k) => k.startsWith('damaged-'));
  assert.equal(kept.length, KEEP_DAMAGED);
  const which = kept.map((k) => idb.record(k).ints.which).sort((a, b) => a - b);
  assert.deepEqual(which, [3, 4, 5, 6, 7], 'the oldest went, and none overwrote another');
});

test('a quota failure is shown, kept and tried again, and the warning goes once it is saved',
  async () => {
    const problems = [];
    const { idb, store } = makeStore(undefined, { onProblem: (p) => problems.push(p) });
    await store.open();
    idb.full = true;
    store.write(save(1), true);
    await new Promise((r) => setTimeout(r, 2));
    assert.equal(problems.length, 1);
    assert.match(problems[0], /无法写入存档：浏览器没有空间了/);
    assert.equal(store.problem, problems[0]);
    idb.full = false;
    await new Promise((r) => setTimeout(r, 30));
    await store.whenSettled();
    assert.deepEqual(stored(idb.record('current')), save(1));
    assert.deepEqual(problems, [problems[0], '']);
  });

test('a damaged record on a full quota still plays from the backup and is kept aside later',
  async () => {
    const { idb, store } = makeStore();
    const good = Object.assign({ format: 1, seq: 4 }, save(40));
    const broken = { format: 1, ints: 'not a save', floats: {} };
    idb.put('current', broken);
    idb.put('backup', good);
    idb.full = true;
    const opened = await store.open();
    assert.deepEqual(opened.record, save(40));
    assert.match(opened.notices[0], /在有空间另存之前保持原样，游戏从备份继续。/);
    assert.deepEqual(idb.record('current'), broken);
    idb.full = false;
    store.write(save(41), false);
    await store.whenSettled();
    assert.deepEqual(stored(idb.record('current')), save(41));
    assert.deepEqual(idb.record('backup'), good);
    assert.deepEqual(idb.record('damaged-20261224-083005'), broken);
  });

test('without Web Locks a lease keeps a second tab out, and a tab that lost it stops saving',
  async (t) => {
    // The page's clock, moved by the test; no timers renew the lease by themselves.
    let now = Date.UTC(2026, 11, 24, 8, 30, 5);
    const tab = (idb, extra = {}) => makeStore(idb, Object.assign({ locks: undefined,
      now: () => new Date(now), leaseWaitMs: 20, setInterval: () => 0, clearInterval: () => {} },
    extra));

    await t.test('a second tab is refused while the first holds the lease', async () => {
      const idb = new FakeIndexedDB();
      const first = tab(idb);
      await first.store.open();
      await assert.rejects(tab(idb).store.open(),
        (e) => e instanceof StoreError && /已经在此浏览器的另一个标签页或窗口中打开/.test(e.message));
      // A page that goes away lets the next one in at once.
      await first.store.release();
      await tab(idb).store.open();
    });

    await t.test('a lease left to run out is taken, and the old tab stops saving', async () => {
      const idb = new FakeIndexedDB();
      const problems = [];
      const storage = new FakeStorage();
      const first = tab(idb, { onProblem: (p) => problems.push(p), localStorage: storage });
      await first.store.open();
      first.store.write(save(1), false);
      await first.store.whenSettled();
      now += 60000; // the first tab slept in the background
      const second = tab(idb);
      await second.store.open();
      second.store.write(save(2), false);
      await second.store.whenSettled();
      first.store.write(save(99), false);
      await first.store.whenSettled();
      assert.deepEqual(stored(idb.record('current')), save(2), 'the old tab wrote over the new');
      assert.equal(first.store.lost, true);
      assert.match(problems[problems.length - 1], /此浏览器的另一个标签页或窗口正在玩这份存档/);
      first.store.write(save(100), false);
      await tick();
      assert.deepEqual(stored(idb.record('current')), save(2));
      // Going away, it keeps no copy that the next start could take for newer.
      first.store.keepNewest();
      assert.equal(storage.getItem('quellmark-newest'), null);
    });
  });

test('an import keeps the record it replaces aside in the same transaction, failed or not',
  async (t) => {
    await t.test('the old record aside, the new one current, both at once', async () => {
      const { idb, store } = makeStore();
      await store.open();
      store.write(save(1), false);
      await store.whenSettled();
      idb.holdWrites = true;
      store.write(save(2), false); // the game's newest state, not yet written
      const aside = store.replace(save(9));
      assert.equal(aside, 'replaced-20261224-083005');
      await tick();
      // The game's batch and the import, each one transaction, in that order.
      assert.equal(idb.held.length, 2);
      idb.release();
      assert.deepEqual(stored(idb.record('current')), save(2));
      assert.equal(idb.record(aside), undefined);
      idb.release();
      assert.deepEqual(stored(idb.record('current')), save(9));
      assert.deepEqual(stored(idb.record(aside)), save(2));
      await store.whenSettled();
      // A second import in the same second keeps its own copy.
      idb.holdWrites = false;
      assert.equal(store.replace(save(10)), aside + '-2');
      await store.whenSettled();
      assert.deepEqual(stored(idb.record(aside + '-2')), save(9));
      assert.deepEqual(stored(idb.record(aside)), save(2));
    });

    await t.test('a failed import writes neither, and its retry still keeps the old run',
      async () => {
        const { idb, store, errors } = makeStore();
        await store.open();
        store.write(save(1), true);
        await store.whenSettled();
        idb.holdWrites = true;
        const aside = store.replace(save(9));
        await tick();
        idb.release(new Error('the disk is full'));
        assert.match(errors[0], /the disk is full/);
        assert.deepEqual(stored(idb.record('current')), save(1));
        assert.equal(idb.record(aside), undefined);
        store.write(save(10), false); // the imported run plays on before the retry
        await new Promise((r) => setTimeout(r, 20));
        idb.release();
        assert.deepEqual(stored(idb.record('current')), save(10));
        assert.deepEqual(stored(idb.record(aside)), save(1));
      });

    await t.test('an empty save keeps nothing aside', async () => {
      const { idb, store } = makeStore();
      await store.open();
      assert.equal(store.replace(save(3)), '');
      await store.whenSettled();
      assert.deepEqual(stored(idb.record('current')), save(3));
    });
  });
// A page that goes away keeps its newest record in localStorage at once, since its last
// IndexedDB write may never land; the next start plays that record when it is healthy and
// newer, and writes it to IndexedDB as a save.
test('the newest record kept as a page goes is played at the next start, and lands in IndexedDB',
  async () => {
    const idb = new FakeIndexedDB();
    const storage = new FakeStorage();
    const first = makeStore(idb, { localStorage: storage });
    await first.store.open();
    first.store.write(save(1), true);
    await first.store.whenSettled();
    // The page goes: its last writes are handed over but never land.
    idb.holdWrites = true;
    first.store.write(save(2), false);
    first.store.write(save(3), true);
    first.store.flush();
    first.store.keepNewest();
    await tick();
    assert.equal(idb.held.length, 2);
    assert.deepEqual(stored(idb.record('current')), save(1));

    idb.holdWrites = false;
    idb.held = [];
    const second = makeStore(idb, { localStorage: storage });
    const opened = await second.store.open();
    assert.deepEqual(opened, { record: save(3), notices: [] });
    await second.store.whenSettled();
    assert.deepEqual(stored(idb.record('current')), save(3));
    assert.deepEqual(stored(idb.record('backup')), save(1));
    assert.equal(storage.getItem(NEWEST), null, 'kept on once IndexedDB had it');

    // The count of commits goes on from there: a later copy is newer than this one.
    second.store.write(save(4), false);
    await second.store.whenSettled();
    assert.ok(idb.record('current').commit > idb.record('backup').commit);
  });

test('a kept record that is not newer than the IndexedDB one is let go', async (t) => {
  for (const c of [{ name: 'the same commit', later: 0 }, { name: 'an older commit', later: 2 }]) {
    await t.test(c.name, async () => {
      const idb = new FakeIndexedDB();
      const storage = new FakeStorage();
      const first = makeStore(idb, { localStorage: storage });
      await first.store.open();
      first.store.write(save(1), true);
      first.store.keepNewest();
      for (let i = 0; i < c.later; ++i) first.store.write(save(10 + i), false);
      await first.store.whenSettled();
      const newest = stored(idb.record('current'));

      const second = makeStore(idb, { localStorage: storage });
      assert.deepEqual((await second.store.open()).record, newest);
      assert.equal(storage.getItem(NEWEST), null);
      assert.deepEqual(stored(idb.record('current')), newest);
    });
  }
});

test('a damaged kept record is kept aside, reported, and play goes on from IndexedDB',
  async (t) => {
    const good = seal({ format: 1, commit: 9, savedAt: 0, ints: { jinbi: 9 }, floats: {} });
    const cases = [
      { name: 'not sealed', text: '{"format":1}', why: /不是一条封好的记录/ },
      { name: 'a changed value', text: good.replace('"jinbi":9', '"jinbi":8'),
        why: /校验和对不上/ },
      { name: 'cut short', text: good.slice(0, -2), why: /校验和对不上/ },
      { name: 'no commit count', text: seal({ format: 1, savedAt: 0, ints: {}, floats: {} }),
        why: /没有提交次数/ },
      { name: 'a value beyond 32 bits',
        text: seal({ format: 1, commit: 3, savedAt: 0, ints: { jinbi: 2 ** 40 }, floats: {} }),
        why: /不是 32 位的数/ },
    ];
    for (const c of cases) {
      await t.test(c.name, async () => {
        const storage = new FakeStorage();
        storage.setItem(NEWEST, c.text);
        const { idb, store } = makeStore(undefined, { localStorage: storage });
        idb.put('current', Object.assign({ format: 1, commit: 2 }, save(5)));
        const opened = await store.open();
        assert.deepEqual(opened.record, save(5));
        assert.equal(opened.notices.length, 1);
        assert.match(opened.notices[0], c.why);
        assert.match(opened.notices[0], /已另存为“damaged-20261224-083005-newest”/);
        assert.equal(idb.record('damaged-20261224-083005-newest'), c.text);
        assert.equal(storage.getItem(NEWEST), null);
      });
    }
  });

test('a damaged record with a newer healthy copy kept is set aside, and the copy played',
  async () => {
    const storage = new FakeStorage();
    storage.setItem(NEWEST, seal({ format: 1, commit: 7, savedAt: 0, ints: save(7).ints,
      floats: save(7).floats }));
    const { idb, store } = makeStore(undefined, { localStorage: storage });
    idb.put('current', 'hello');
    idb.put('backup', Object.assign({ format: 1, commit: 5 }, save(5)));
    const opened = await store.open();
    assert.deepEqual(opened.record, save(7));
    assert.equal(opened.notices.length, 2);
    assert.match(opened.notices[0], /无法读取.*已另存为“damaged-20261224-083005”/);
    assert.match(opened.notices[1], /更新的存档.*游戏从这份存档继续/);
    await store.whenSettled();
    assert.equal(idb.record('damaged-20261224-083005'), 'hello');
    assert.deepEqual(stored(idb.record('current')), save(7));
    assert.deepEqual(stored(idb.record('backup')), save(5));
  });

test('a full localStorage is reported and loses nothing IndexedDB holds', async () => {
  const storage = new FakeStorage();
  const { idb, store, errors } = makeStore(undefined, { localStorage: storage });
  await store.open();
  storage.full = true;
  store.write(save(6), true);
  store.flush();
  store.keepNewest();
  assert.match(errors[0], /无法把最新存档留在 localStorage 中：the quota/);
  await store.whenSettled();
  const again = makeStore(idb, { localStorage: storage });
  assert.deepEqual((await again.store.open()).record, save(6));
});
