// A small IndexedDB for the store's tests under node: one database of object stores keyed by
// string, transactions that run their requests in order and commit as a whole, and a switch
// that holds writing transactions until the test lets each one end (or fail); and a
// localStorage.
'use strict';

class FakeRequest {
  constructor() {
    this.result = undefined;
    this.error = null;
    this.onsuccess = null;
    this.onerror = null;
  }
}

class FakeTransaction {
  constructor(db, mode) {
    this.db = db;
    this.mode = mode;
    this.ops = [];
    this.error = null;
    this.oncomplete = null;
    this.onabort = null;
    this.committed = false;
    setImmediate(() => db.idb.schedule(this));
  }

  objectStore(name) {
    const tx = this;
    const add = (kind, key, value) => {
      const req = new FakeRequest();
      tx.ops.push({ kind, name, key, value: value === undefined ? undefined : structuredClone(value), req });
      return req;
    };
    return {
      get: (key) => add('get', key),
      getAllKeys: () => add('keys'),
      put: (value, key) => add('put', key, value),
      delete: (key) => add('delete', key),
    };
  }

  commit() {
    this.committed = true;
  }

  abort() {
    this.aborted = true;
  }

  writes() {
    return this.ops.some((op) => op.kind !== 'get');
  }
}

class FakeIndexedDB {
  constructor() {
    this.stores = null; // name -> Map, once the database exists
    this.holdWrites = false;
    this.held = [];
    this.unreadable = new Set(); // keys whose get fails
    this.full = false; // every transaction that writes fails as a full quota does
  }

  open() {
    const req = new FakeRequest();
    setImmediate(() => {
      const db = {
        idb: this,
        createObjectStore: (name) => this.stores.set(name, new Map()),
        transaction: (name, mode) => new FakeTransaction(db, mode),
        close: () => {},
      };
      req.result = db;
      if (!this.stores) {
        this.stores = new Map();
        if (req.onupgradeneeded) req.onupgradeneeded();
      }
      req.onsuccess();
    });
    return req;
  }

  schedule(tx) {
    if (this.holdWrites && tx.writes()) this.held.push(tx);
    else this.run(tx);
  }

  // Runs the requests one by one (a handler may add more), then commits them all at once.
  run(tx, fail = null) {
    const staged = new Map();
    const deleted = new Set();
    const read = (name, key) => {
      const k = name + '\0' + key;
      if (staged.has(k)) return staged.get(k);
      if (deleted.has(k)) return undefined;
      const v = this.stores.get(name).get(key);
      return v === undefined ? undefined : structuredClone(v);
    };
    for (let i = 0; i < tx.ops.length; ++i) {
      if (tx.aborted) {
        fail = fail || Object.assign(new Error('the transaction was aborted'), { name: 'AbortError' });
        break;
      }
      const op = tx.ops[i];
      const k = op.name + '\0' + op.key;
      if (op.kind === 'keys') {
        const keys = new Set(this.stores.get(op.name).keys());
        for (const sk of staged.keys()) keys.add(sk.split('\0')[1]);
        for (const dk of deleted) keys.delete(dk.split('\0')[1]);
        op.req.result = [...keys].sort();
        if (op.req.onsuccess) op.req.onsuccess();
        continue;
      }
      if (op.kind === 'get' && this.unreadable.has(op.key)) {
        op.req.error = new Error('the record cannot be read');
        let prevented = false;
        if (op.req.onerror) op.req.onerror({ preventDefault: () => (prevented = true) });
        if (!prevented) fail = fail || op.req.error;
        continue;
      }
      if (op.kind === 'get') op.req.result = read(op.name, op.key);
      if (op.kind === 'put') {
        staged.set(k, op.value);
        deleted.delete(k);
      }
      if (op.kind === 'delete') {
        staged.delete(k);
        deleted.add(k);
      }
      if (op.req.onsuccess) op.req.onsuccess();
    }
    if (!fail && tx.aborted) {
      fail = Object.assign(new Error('the transaction was aborted'), { name: 'AbortError' });
    }
    if (!fail && this.full && tx.ops.some((op) => op.kind === 'put')) {
      fail = Object.assign(new Error('the quota is used up'), { name: 'QuotaExceededError' });
    }
    if (fail) {
      tx.error = fail;
      if (tx.onabort) tx.onabort();
      return;
    }
    for (const k of deleted) {
      const [name, key] = k.split('\0');
      this.stores.get(name).delete(key);
    }
    for (const [k, v] of staged) {
      const [name, key] = k.split('\0');
      this.stores.get(name).set(key, v);
    }
    if (tx.oncomplete) tx.oncomplete();
  }

  // Lets the oldest held write end, or fail with the given error.
  release(error = null) {
    const tx = this.held.shift();
    if (!tx) throw new Error('no write is waiting');
    this.run(tx, error);
  }

  record(key) {
    return this.stores.get('save').get(key);
  }

  put(key, value) {
    if (!this.stores) this.stores = new Map([['save', new Map()]]);
    this.stores.get('save').set(key, value);
  }

  keys() {
    return [...this.stores.get('save').keys()].sort();
  }
}

// Web Locks with one holder at a time; a request that cannot have the lock waits until its
// signal gives up.
class FakeLocks {
  constructor() {
    this.held = new Set();
  }

  request(name, options, callback) {
    if (!this.held.has(name)) {
      this.held.add(name);
      callback({ name });
      return Promise.resolve();
    }
    return new Promise((resolve, reject) => {
      options.signal.addEventListener('abort', () => {
        const e = new Error('the request was aborted');
        e.name = 'AbortError';
        reject(e);
      });
    });
  }
}

// localStorage: strings by key, and a switch that makes every write fail as a full one does.
class FakeStorage {
  constructor() {
    this.items = new Map();
    this.full = false;
  }

  getItem(key) {
    return this.items.has(key) ? this.items.get(key) : null;
  }

  setItem(key, value) {
    if (this.full) {
      const e = new Error('the quota has been exceeded');
      e.name = 'QuotaExceededError';
      throw e;
    }
    this.items.set(key, String(value));
  }

  removeItem(key) {
    this.items.delete(key);
  }
}

module.exports = { FakeIndexedDB, FakeLocks, FakeStorage };
