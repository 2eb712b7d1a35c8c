// The save in the browser: one IndexedDB record holds the whole save and is replaced whole for
// every batch the game commits, so a save is atomic. The record it replaces becomes the backup
// in the same transaction. At most one write is in flight; while it runs only the newest batch
// waits, older ones are dropped. A record that cannot be read is kept aside as damaged and the
// game goes on from the backup. One tab at a time plays a save (Web Locks).
//
// A page that goes away (a reload, a closed tab, a phone app swiped off) may never see its
// last write land: some engines drop an IndexedDB transaction still running as the page
// unloads. So the newest record is also kept synchronously in localStorage as the page goes,
// sealed with a checksum and numbered by the commit count, and at the next start it takes the
// place of the IndexedDB record when it is healthy and newer (see "The newest record" below).
(function (root) {
  'use strict';

  const DB_NAME = 'quellmark';
  const STORE = 'save';
  const CURRENT = 'current';
  const BACKUP = 'backup';
  const LOCK = 'quellmark-save';
  const FORMAT = 1;
  const RETRY_MS = 1000;
  const LOCK_WAIT_MS = 3000;
  const NEWEST = 'quellmark-newest';

  class StoreError extends Error {}

  const isInt32 = (v) => Number.isInteger(v) && v >= -2147483648 && v <= 2147483647;
  const isUint32 = (v) => Number.isInteger(v) && v >= 0 && v <= 4294967295;

  // "" when the record is a save this game can play, else what is wrong with it.
  function checkRecord(record) {
    if (record === null || typeof record !== 'object') return '它不是一条存档记录';
    if (record.format !== FORMAT) return '它的格式是 ' + String(record.format);
    for (const [part, ok] of [['ints', isInt32], ['floats', isUint32]]) {
      const values = record[part];
      if (values === null || typeof values !== 'object' || Array.isArray(values))
        return '缺少 "' + part + '"';
      for (const [key, v] of Object.entries(values))
        if (!ok(v)) return key + ' 的值不是 32 位的数';
    }
    for (const key of Object.keys(record.ints))
      if (Object.prototype.hasOwnProperty.call(record.floats, key))
        return key + ' 既是整数又是浮点数';
    return '';
  }

  function stamp(date) {
    return date.toISOString().replace(/[-:]/g, '').replace(/\..*$/, '').replace('T', '-');
  }

  class SaveStore {
    // env: {indexedDB, locks (may be absent), localStorage (may be absent), now () => Date,
    //      onError (message) => void, onWritten () => void (optional: a record reached
    //      IndexedDB), retryMs, lockWaitMs (optional, for tests)}
    constructor(env) {
      this.env = env;
      this.db = null;
      this.issued = 0; // records handed to IndexedDB
      this.written = 0; // records whose transaction completed
      this.inFlight = null;
      this.pending = null;
      this.lastIssued = null; // the record the next write turns into the backup
      this.retry = null;
      this.waiters = [];
      this.asideBase = null; // the name of the last record an import kept aside, and how many
      this.asideCount = 0; // imports that second kept one
      this.commits = 0; // records numbered so far, counted on from the save read
    }

    // Takes the one-player lock and reads the save. Resolves to {record, notices}; rejects
    // with a StoreError whose message is meant for the player.
    async open() {
      const { indexedDB, locks } = this.env;
      if (!indexedDB)
        throw new StoreError('此浏览器不能保存存档（IndexedDB 不存在或已被关闭，某些隐私窗口' +
          '就是这样），所以 Quellmark 无法保留你的进度。请在最新版浏览器的普通窗口中打开。');
      if (locks && !(await this.takeLock(locks)))
        throw new StoreError('Quellmark 已经在此浏览器的另一个标签页或窗口中打开。请在那里' +
          '继续玩，或者把它关掉，再重新加载此页面。');
      try {
        this.db = await this.openDb(indexedDB);
      } catch (e) {
        throw new StoreError('Quellmark 无法在此浏览器中打开存档（' +
          (e && e.message ? e.message : String(e)) + '）。存档没有任何改动。');
      }
      return this.takeNewest(await this.readSave());
    }

    // The lock of a page being reloaded may outlive it by a moment: wait that long for it.
    takeLock(locks) {
      return new Promise((resolve, reject) => {
        const give = new AbortController();
        const timer = setTimeout(() => give.abort(), this.env.lockWaitMs || LOCK_WAIT_MS);
        locks.request(LOCK, { signal: give.signal }, () => {
          clearTimeout(timer);
          resolve(true);
          // Held for as long as the page lives.
          return new Promise(() => {});
        }).catch((e) => {
          clearTimeout(timer);
          if (e && e.name === 'AbortError') resolve(false);
          else reject(e);
        });
      });
    }

    openDb(indexedDB) {
      return new Promise((resolve, reject) => {
        const request = indexedDB.open(DB_NAME, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(STORE);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
        request.onblocked = () => reject(new Error('游戏的旧版本仍占用着存档'));
      });
    }

    // Reads current and backup in one transaction; a damaged current is moved aside and the
    // backup takes its place in that same transaction.
    readSave() {
      return new Promise((resolve, reject) => {
        const tx = this.db.transaction(STORE, 'readwrite');
        const store = tx.objectStore(STORE);
        const notices = [];
        let chosen = null;
        // Callbacks, not promises: the transaction must still be active when we decide.
        const results = {};
        const decide = () => {
          const cur = results[CURRENT];
          const bak = results[BACKUP];
          const curWhy = !cur.ok ? cur.why : cur.value === undefined ? null : checkRecord(cur.value);
          const bakWhy = !bak.ok ? bak.why : bak.value === undefined ? null : checkRecord(bak.value);
          const backupGood = bakWhy === '';
          if (curWhy === '') {
            chosen = cur.value;
          } else if (curWhy !== null) {
            const aside = 'damaged-' + stamp(this.env.now());
            if (cur.ok) store.put(cur.value, aside);
            let text = '此浏览器中的存档无法读取（' + curWhy + '）';
            text += cur.ok ? '，已另存为“' + aside + '”' : '';
            if (backupGood) {
              store.put(bak.value, CURRENT);
              chosen = bak.value;
              text += '，游戏从备份继续。';
            } else {
              store.delete(CURRENT);
              text += '，也没有完好的备份：开始新的一局。';
            }
            notices.push(text);
          } else if (backupGood) {
            // The backup alone survived (the current record was removed by hand).
            store.put(bak.value, CURRENT);
            chosen = bak.value;
            notices.push('此浏览器中的存档不见了，游戏从备份继续。');
          }
          if (bakWhy) {
            if (bak.ok) store.put(bak.value, 'damaged-' + stamp(this.env.now()) + '-backup');
            store.delete(BACKUP);
          }
        };
        for (const key of [CURRENT, BACKUP]) {
          const r = store.get(key);
          r.onsuccess = () => {
            results[key] = { ok: true, value: r.result };
            if (results[CURRENT] && results[BACKUP]) decide();
          };
          r.onerror = (event) => {
            event.preventDefault(); // an unreadable record must not abort the rest
            results[key] = { ok: false, why: r.error ? r.error.message : '无法读取' };
            if (results[CURRENT] && results[BACKUP]) decide();
          };
        }
        tx.oncomplete = () => {
          this.lastIssued = chosen;
          resolve({ record: chosen ? { ints: chosen.ints, floats: chosen.floats } : null, notices });
        };
        tx.onabort = () => reject(new StoreError('Quellmark 无法读取此浏览器中的存档（' +
          (tx.error ? tx.error.message : '读取被中止') + '）。存档没有任何改动。'));
      });
    }

    // The whole save as the game has it now ({ints, floats}); saveMoment asks for a write
    // that is on disk before it is reported complete.
    write(values, saveMoment) {
      const waiting = this.pending;
      this.pending = this.job(values, !!saveMoment || (waiting !== null && waiting.strict));
      // An import's old record still waits to be kept aside, whichever batch lands first.
      if (waiting && waiting.aside) this.pending.aside = waiting.aside;
      this.pump();
    }

    job(values, strict) {
      return { record: { format: FORMAT, commit: ++this.commits, savedAt: this.env.now().getTime(),
        ints: values.ints, floats: values.floats }, strict };
    }

    // An import: the whole save replaced by values, the record it replaces kept aside (like
    // a damaged one) in the same transaction. Returns that record's name, or '' when the
    // browser held no save yet.
    replace(values) {
      this.flush();
      const old = this.lastIssued;
      const had = old && (Object.keys(old.ints || {}).length > 0 ||
        Object.keys(old.floats || {}).length > 0);
      let aside = '';
      if (had) {
        // Two imports in one second keep both.
        const base = 'replaced-' + stamp(this.env.now());
        this.asideCount = base === this.asideBase ? this.asideCount + 1 : 1;
        this.asideBase = base;
        aside = this.asideCount === 1 ? base : base + '-' + this.asideCount;
      }
      // Issued at once, behind the game's last batch: the record kept aside is taken now, so
      // a retried write never keeps its own record aside.
      this.pending = this.job(values, true);
      if (aside) this.pending.aside = { name: aside, record: old };
      this.issue();
      return aside;
    }

    // Starts the newest write now, even behind one in flight: IndexedDB runs them in order.
    flush() {
      if (this.pending) this.issue();
    }

    pump() {
      if (this.inFlight || !this.pending || this.retry) return;
      this.issue();
    }

    issue() {
      const job = this.pending;
      this.pending = null;
      const seq = ++this.issued;
      job.record.seq = seq;
      const backup = this.lastIssued;
      this.lastIssued = job.record;
      this.inFlight = job;
      let tx;
      try {
        tx = this.db.transaction(STORE, 'readwrite',
          { durability: job.strict ? 'strict' : 'default' });
        const store = tx.objectStore(STORE);
        if (backup) store.put(backup, BACKUP);
        if (job.aside) store.put(job.aside.record, job.aside.name);
        store.put(job.record, CURRENT);
        // Commit now rather than when the puts report back: a page being closed or reloaded
        // gets no chance to hear them.
        if (typeof tx.commit === 'function') tx.commit();
      } catch (e) {
        this.failed(job, e);
        return;
      }
      tx.oncomplete = () => {
        this.written = Math.max(this.written, seq);
        if (this.inFlight === job) this.inFlight = null;
        if (this.env.onWritten) this.env.onWritten();
        this.pump();
        this.wake();
      };
      tx.onabort = () => this.failed(job, tx.error);
    }

    failed(job, error) {
      if (this.inFlight === job) this.inFlight = null;
      // Nothing newer came: this batch is still the newest and is tried again.
      if (!this.pending) this.pending = job;
      else if (job.aside && !this.pending.aside) this.pending.aside = job.aside;
      this.lastIssued = job.record;
      this.env.onError('cannot write the save: ' + (error && error.message ? error.message : error));
      this.retry = setTimeout(() => {
        this.retry = null;
        this.pump();
      }, this.env.retryMs || RETRY_MS);
    }

    // True when every batch handed over is in IndexedDB.
    settled() {
      return !this.inFlight && !this.pending && this.written === this.issued;
    }

    // Resolves once every batch handed over so far is written.
    whenSettled() {
      if (this.settled()) return Promise.resolve();
      return new Promise((resolve) => this.waiters.push(resolve));
    }

    wake() {
      if (!this.settled()) return;
      const waiters = this.waiters;
      this.waiters = [];
      for (const w of waiters) w();
    }

    // ---- The newest record, kept synchronously for a page that goes away ----

    // Keeps the newest record handed over in localStorage, at once: called as the page goes
    // (after the last write was handed over), when nothing asynchronous may finish.
    keepNewest() {
      const storage = this.storage();
      const newest = (this.pending && this.pending.record) || this.lastIssued;
      if (!storage || !newest || !Number.isInteger(newest.commit)) return;
      try {
        storage.setItem(NEWEST, seal(newest));
      } catch (e) {
        this.env.onError('cannot keep the newest save in localStorage: ' +
          (e && e.message ? e.message : e));
      }
    }

    // After the save is read: the record kept as the last page went takes the place of the
    // IndexedDB one when it is healthy and has the higher commit count, and is written there
    // as a save (the record it replaces becomes the backup). Once IndexedDB holds it, or
    // something newer, it is let go; a damaged one is kept aside in IndexedDB and reported.
    async takeNewest(opened) {
      const chosen = this.lastIssued;
      this.commits = chosen && Number.isInteger(chosen.commit) ? chosen.commit : 0;
      const storage = this.storage();
      let text = null;
      try {
        text = storage ? storage.getItem(NEWEST) : null;
      } catch (e) {
        text = null; // no storage: nothing was kept
      }
      if (text === null) return opened;
      const kept = unseal(text);
      if (typeof kept === 'string') {
        const aside = 'damaged-' + stamp(this.env.now()) + '-newest';
        if (await this.putAside(aside, text)) storage.removeItem(NEWEST);
        opened.notices.push('页面关闭时留下的最新存档无法读取（' + kept + '），已另存为“' +
          aside + '”，游戏从它之前的存档继续。');
        return opened;
      }
      if (kept.commit <= this.commits) {
        storage.removeItem(NEWEST);
        return opened;
      }
      this.commits = kept.commit;
      this.pending = { record: kept, strict: true };
      this.issue();
      // Let go once IndexedDB holds it and whatever came after it (a failed write is tried
      // again, and the copy stays for the next start meanwhile).
      this.whenSettled().then(() => {
        if (this.settled()) storage.removeItem(NEWEST);
      });
      // What was said of a damaged record holds, but the game goes on from this copy instead.
      if (opened.notices.length)
        opened.notices.push('页面上次关闭时留下了一份更新的存档，它是完好的：游戏从这份存档继续。');
      return { record: { ints: kept.ints, floats: kept.floats }, notices: opened.notices };
    }

    storage() {
      try {
        return this.env.localStorage || null;
      } catch (e) {
        return null;
      }
    }

    putAside(key, value) {
      return new Promise((resolve) => {
        try {
          const tx = this.db.transaction(STORE, 'readwrite');
          tx.objectStore(STORE).put(value, key);
          tx.oncomplete = () => resolve(true);
          tx.onabort = () => resolve(false);
        } catch (e) {
          resolve(false);
        }
      });
    }
  }

  // FNV-1a over the text's UTF-16 units, as 8 hex digits.
  function checksum(text) {
    let h = 0x811c9dc5;
    for (let i = 0; i < text.length; ++i) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
    return (h >>> 0).toString(16).padStart(8, '0');
  }

  // The record as a line of its checksum, then the record.
  function seal(record) {
    const body = JSON.stringify({ format: record.format, commit: record.commit,
      savedAt: record.savedAt, ints: record.ints, floats: record.floats });
    return checksum(body) + '\n' + body;
  }

  // The sealed record, or why it cannot be played.
  function unseal(text) {
    const at = typeof text === 'string' ? text.indexOf('\n') : -1;
    if (at !== 8) return '它不是一条封好的记录';
    const body = text.slice(at + 1);
    if (checksum(body) !== text.slice(0, at)) return '它的校验和对不上';
    let record;
    try {
      record = JSON.parse(body);
    } catch (e) {
      return '它不是 JSON';
    }
    const why = checkRecord(record);
    if (why) return why;
    if (!Number.isInteger(record.commit) || record.commit < 1) return '它没有提交次数';
    return record;
  }

  const api = { SaveStore, StoreError, checkRecord, seal, unseal, DB_NAME, STORE, NEWEST };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.QuellmarkStore = api;
})(typeof self !== 'undefined' ? self : this);
