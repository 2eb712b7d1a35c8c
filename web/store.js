// The save in the browser: one IndexedDB record holds the whole save and is replaced whole for
// every batch the game commits, so a save is atomic. The record it replaces is read back in the
// same transaction and becomes the backup only when it reads healthy; a record that does not is
// kept aside as damaged instead. At most one write is in flight; while it runs only the newest
// batch waits, older ones are dropped. A record that cannot be read at the start is kept aside
// and the game goes on from the backup. One tab at a time plays a save: Web Locks where the
// browser has them, else a lease record that the playing tab renews and every write checks.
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
  const LEASE = 'lease';
  const LOCK = 'quellmark-save';
  const FORMAT = 1;
  const RETRY_MS = 1000;
  const LOCK_WAIT_MS = 3000;
  // The lease lasts this long unless renewed; a tab renews it three times as often. A start
  // waits a little longer than a lease for one left by a page that was closed.
  const LEASE_MS = 6000;
  const LEASE_WAIT_MS = LEASE_MS + 1000;
  const LEASE_POLL_MS = 250;
  // Damaged records beyond this many, the oldest go.
  const KEEP_DAMAGED = 5;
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

  // A damaged record's name: its time, whether it was the backup, and a count when the same
  // second already has one. Sorted by when they were kept.
  const DAMAGED = /^damaged-(\d{8}-\d{6})(-backup|-newest)?(?:-(\d+))?$/;
  function damagedOrder(a, b) {
    const x = DAMAGED.exec(a), y = DAMAGED.exec(b);
    if (x[1] !== y[1]) return x[1] < y[1] ? -1 : 1;
    return Number(x[3] || 1) - Number(y[3] || 1) || (a < b ? -1 : a > b ? 1 : 0);
  }

  // Within a transaction: keeps value under a damaged name of its own, drops the oldest beyond
  // KEEP_DAMAGED, then calls done(name). Callbacks, so the transaction stays active.
  function keepAside(store, value, when, suffix, done) {
    const keys = store.getAllKeys();
    keys.onsuccess = () => {
      const taken = keys.result.map(String);
      const base = 'damaged-' + stamp(when) + suffix;
      // After the newest of its second, so the order of keeping stays the order of names.
      let last = 0;
      for (const k of taken) {
        if (k === base) last = Math.max(last, 1);
        else if (k.startsWith(base + '-') && /^\d+$/.test(k.slice(base.length + 1)))
          last = Math.max(last, Number(k.slice(base.length + 1)));
      }
      const name = last === 0 ? base : base + '-' + (last + 1);
      store.put(value, name);
      const kept = taken.filter((k) => DAMAGED.test(k)).concat([name]).sort(damagedOrder);
      for (const old of kept.slice(0, Math.max(0, kept.length - KEEP_DAMAGED))) store.delete(old);
      done(name);
    };
  }

  const leaseAlive = (lease, now) => lease && typeof lease === 'object' && lease.until >= now;

  class SaveStore {
    // env: {indexedDB, locks (may be absent), localStorage (may be absent), now () => Date,
    //      onError (message) => void, onProblem (message or '') => void (optional),
    //      onWritten () => void (optional: a record reached IndexedDB), retryMs, lockWaitMs,
    //      leaseWaitMs, setInterval/clearInterval (optional, for tests)}
    constructor(env) {
      this.env = env;
      this.db = null;
      this.issued = 0; // records handed to IndexedDB
      this.written = 0; // records whose transaction completed
      this.inFlight = null;
      this.pending = null;
      this.lastIssued = null; // the newest record handed to IndexedDB
      this.retry = null;
      this.waiters = [];
      this.problem = ''; // why the newest batch is not saved, '' while saving works
      this.owner = null; // this tab's lease, when it plays by one
      this.renewer = null;
      this.lost = false; // another tab holds the save now: this one writes no more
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
      const busy = new StoreError('Quellmark 已经在此浏览器的另一个标签页或窗口中打开。请在那里' +
        '继续玩，或者把它关掉，再重新加载此页面。');
      if (locks && !(await this.takeLock(locks))) throw busy;
      try {
        this.db = await this.openDb(indexedDB);
      } catch (e) {
        throw new StoreError('Quellmark 无法在此浏览器中打开存档（' +
          (e && e.message ? e.message : String(e)) + '）。存档没有任何改动。');
      }
      // Without Web Locks (a page served over plain http) a lease record keeps one tab alone.
      if (!locks && !(await this.takeLease())) throw busy;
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

    // Takes the lease when no other tab holds a live one, waiting a little for one that a
    // closed page left behind; then renews it while the page lives.
    async takeLease() {
      this.owner = Math.random().toString(36).slice(2) + '-' + this.env.now().getTime();
      // Waited in real time; the lease's own times are the page's clock.
      const wait = this.env.leaseWaitMs || LEASE_WAIT_MS;
      const deadline = Date.now() + wait;
      for (;;) {
        if (await this.leaseStep(false)) break;
        if (Date.now() >= deadline) {
          this.owner = null;
          return false;
        }
        await new Promise((r) => setTimeout(r, Math.min(LEASE_POLL_MS, wait / 4)));
      }
      const every = this.env.setInterval || setInterval;
      this.renewer = every(() => this.renew(), LEASE_MS / 3);
      return true;
    }

    // One transaction on the lease: true when this tab holds it afterwards.
    leaseStep(release) {
      return new Promise((resolve, reject) => {
        const tx = this.db.transaction(STORE, 'readwrite');
        const store = tx.objectStore(STORE);
        const now = this.env.now().getTime();
        let mine = false;
        const r = store.get(LEASE);
        r.onsuccess = () => {
          const lease = r.result;
          const ours = lease && lease.owner === this.owner;
          if (release) {
            if (ours) store.delete(LEASE);
          } else if (ours || !leaseAlive(lease, now)) {
            store.put({ owner: this.owner, until: now + LEASE_MS }, LEASE);
            mine = true;
          }
        };
        tx.oncomplete = () => resolve(mine);
        tx.onabort = () => reject(tx.error);
      });
    }

    renew() {
      if (this.lost || !this.db) return;
      this.leaseStep(false).then((mine) => {
        if (!mine) this.loseSave();
      }, () => {}); // a renewal that fails is tried again at the next
    }

    // The page goes away: the next tab may take the save at once.
    release() {
      if (this.renewer !== null) (this.env.clearInterval || clearInterval)(this.renewer);
      this.renewer = null;
      if (this.owner && this.db && !this.lost) return this.leaseStep(true).catch(() => false);
      return Promise.resolve(false);
    }

    loseSave() {
      if (this.lost) return;
      this.lost = true;
      this.pending = null;
      this.setProblem('此浏览器的另一个标签页或窗口正在玩这份存档，这个标签页不再保存。' +
        '要在这里玩，请重新加载此页面。');
      this.wake(true);
    }

    setProblem(text) {
      if (text === this.problem) return;
      this.problem = text;
      if (this.env.onProblem) this.env.onProblem(text);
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

    // Reads current and backup in one transaction; a damaged current is kept aside and the
    // backup takes its place in that same transaction. When that cannot be written (the
    // browser's storage is full) the game still plays from the backup, and the damaged record
    // stays where it is until a write has room to keep it aside.
    async readSave() {
      try {
        return await this.readAndMend(true);
      } catch (e) {
        try {
          return await this.readAndMend(false);
        } catch (again) {
          throw new StoreError('Quellmark 无法读取此浏览器中的存档（' +
            (e && e.message ? e.message : String(e)) + '）。存档没有任何改动。');
        }
      }
    }

    readAndMend(mend) {
      return new Promise((resolve, reject) => {
        const tx = this.db.transaction(STORE, mend ? 'readwrite' : 'readonly');
        const store = tx.objectStore(STORE);
        const notices = [];
        let chosen = null;
        const when = this.env.now();
        // Callbacks, not promises: the transaction must still be active when we decide.
        const results = {};
        const decide = () => {
          const cur = results[CURRENT];
          const bak = results[BACKUP];
          const curWhy = !cur.ok ? cur.why : cur.value === undefined ? null : checkRecord(cur.value);
          const bakWhy = !bak.ok ? bak.why : bak.value === undefined ? null : checkRecord(bak.value);
          const backupGood = bakWhy === '';
          const goOn = (keptAs) => {
            let text = '此浏览器中的存档无法读取（' + curWhy + '）';
            if (keptAs) text += '，已另存为“' + keptAs + '”';
            else if (cur.ok && !mend) text += '，在有空间另存之前保持原样';
            if (backupGood) {
              chosen = bak.value;
              if (mend) store.put(bak.value, CURRENT);
              text += '，游戏从备份继续。';
            } else {
              if (mend) store.delete(CURRENT);
              text += '，也没有完好的备份：开始新的一局。';
            }
            notices.push(text);
          };
          const mendBackup = () => {
            if (!bakWhy || !mend) return;
            if (bak.ok) keepAside(store, bak.value, when, '-backup', () => store.delete(BACKUP));
            else store.delete(BACKUP);
          };
          if (curWhy === '') {
            chosen = cur.value;
            mendBackup();
          } else if (curWhy !== null) {
            if (cur.ok && mend) {
              keepAside(store, cur.value, when, '', (name) => {
                goOn(name);
                mendBackup();
              });
            } else {
              goOn(null);
              mendBackup();
            }
          } else if (backupGood) {
            // The backup alone survived (the current record was removed by hand).
            if (mend) store.put(bak.value, CURRENT);
            chosen = bak.value;
            notices.push('此浏览器中的存档不见了，游戏从备份继续。');
          } else {
            mendBackup();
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
        tx.onabort = () => reject(tx.error || new Error('读取被中止'));
      });
    }

    // The whole save as the game has it now ({ints, floats}); saveMoment asks for a write
    // that is on disk before it is reported complete.
    write(values, saveMoment) {
      if (this.lost) return;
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
      if (this.lost) return '';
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
      // Issued at once, behind the game's last batch. The run it replaces is read back in the
      // write's own transaction and kept aside there, so a write tried again keeps the run
      // that was in place, never one of its own.
      this.pending = this.job(values, true);
      if (aside) this.pending.aside = { name: aside };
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
      this.lastIssued = job.record;
      this.inFlight = job;
      let tx;
      try {
        tx = this.db.transaction(STORE, 'readwrite',
          { durability: job.strict ? 'strict' : 'default' });
        const store = tx.objectStore(STORE);
        const when = this.env.now();
        let left = this.owner ? 2 : 1;
        // Commit as soon as the last decision is made, rather than when the puts report
        // back: a page being closed or reloaded gets little time to hear them.
        const decided = () => {
          if (--left === 0 && typeof tx.commit === 'function') tx.commit();
        };
        // The record this one replaces, as IndexedDB holds it: the backup only if it reads
        // healthy (a write that failed never got there), kept aside if it is damaged.
        const old = store.get(CURRENT);
        if (this.owner) {
          const lease = store.get(LEASE);
          lease.onsuccess = () => {
            const now = when.getTime();
            if (leaseAlive(lease.result, now) && lease.result.owner !== this.owner) {
              job.leaseLost = true;
              tx.abort();
              return;
            }
            store.put({ owner: this.owner, until: now + LEASE_MS }, LEASE);
            decided();
          };
        }
        store.put(job.record, CURRENT);
        old.onsuccess = () => {
          if (job.leaseLost) return;
          const was = old.result;
          // An import keeps the run it replaces, as IndexedDB holds it, whatever its health.
          if (job.aside && was !== undefined) store.put(was, job.aside.name);
          if (was === undefined) {
            decided();
          } else if (checkRecord(was) === '') {
            store.put(was, BACKUP);
            decided();
          } else {
            keepAside(store, was, when, '', decided);
          }
        };
      } catch (e) {
        this.failed(job, e);
        return;
      }
      tx.oncomplete = () => {
        this.written = Math.max(this.written, seq);
        if (this.inFlight === job) this.inFlight = null;
        this.setProblem('');
        if (this.env.onWritten) this.env.onWritten();
        this.pump();
        this.wake();
      };
      tx.onabort = () => {
        if (job.leaseLost) {
          if (this.inFlight === job) this.inFlight = null;
          this.loseSave();
          return;
        }
        this.failed(job, tx.error);
      };
    }

    failed(job, error) {
      if (this.inFlight === job) this.inFlight = null;
      // Nothing newer came: this batch is still the newest and is tried again.
      if (!this.pending) this.pending = job;
      else if (job.aside && !this.pending.aside) this.pending.aside = job.aside;
      const why = error && error.name === 'QuotaExceededError'
        ? '浏览器没有空间了（' + (error.message || error.name) + '）'
        : (error && error.message ? error.message : String(error));
      this.env.onError('无法写入存档：' + why);
      this.setProblem('无法写入存档：' + why + '；进度保留着，会再试。');
      this.retry = setTimeout(() => {
        this.retry = null;
        this.pump();
      }, this.env.retryMs || RETRY_MS);
    }

    // True when every batch handed over is in IndexedDB.
    settled() {
      return !this.inFlight && !this.pending && this.written === this.issued;
    }

    // Resolves once every batch handed over so far is written (or the save went to another
    // tab, when nothing more will be).
    whenSettled() {
      if (this.settled() || this.lost) return Promise.resolve();
      return new Promise((resolve) => this.waiters.push(resolve));
    }

    wake(always) {
      if (!always && !this.settled()) return;
      const waiters = this.waiters;
      this.waiters = [];
      for (const w of waiters) w();
    }

    // ---- The newest record, kept synchronously for a page that goes away ----

    // Keeps the newest record handed over in localStorage, at once: called as the page goes
    // (after the last write was handed over), when nothing asynchronous may finish.
    keepNewest() {
      // A tab whose save another one plays keeps nothing: its record would pass for newer.
      if (this.lost) return;
      const storage = this.storage();
      const newest = (this.pending && this.pending.record) || this.lastIssued;
      if (!storage || !newest || !Number.isInteger(newest.commit)) return;
      try {
        storage.setItem(NEWEST, seal(newest));
      } catch (e) {
        this.env.onError('无法把最新存档留在 localStorage 中：' +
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
        const aside = await this.putAside(text, '-newest');
        if (aside) storage.removeItem(NEWEST);
        opened.notices.push('页面关闭时留下的最新存档无法读取（' + kept + '）' +
          (aside ? '，已另存为“' + aside + '”' : '') + '，游戏从它之前的存档继续。');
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

    // Keeps value as a damaged record of its own name; resolves to that name, or '' when it
    // could not be written.
    putAside(value, suffix) {
      return new Promise((resolve) => {
        try {
          const tx = this.db.transaction(STORE, 'readwrite');
          let name = '';
          keepAside(tx.objectStore(STORE), value, this.env.now(), suffix, (n) => (name = n));
          tx.oncomplete = () => resolve(name);
          tx.onabort = () => resolve('');
        } catch (e) {
          resolve('');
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

  const api = { SaveStore, StoreError, checkRecord, seal, unseal, DB_NAME, STORE, NEWEST,
    KEEP_DAMAGED, LEASE_MS };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.QuellmarkStore = api;
})(typeof self !== 'undefined' ? self : this);
