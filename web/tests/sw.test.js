// The service worker under node, over a scripted browser: what a first visit's install takes
// from the HTTP cache, what an update takes from the old copy and what from the network, an
// install that refuses a server holding another version, and what the copy answers.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const SCOPE = 'https://game.example/play/';
const TEMPLATE = fs.readFileSync(path.join(__dirname, '../sw.js'), 'utf8');
const sha256 = (text) => crypto.createHash('sha256').update(text).digest('hex');

// A browser around one worker: the site on the server, the HTTP cache, the Cache Storage, and
// every request that reached the network.
class Browser {
  constructor(server) {
    this.server = new Map(Object.entries(server));
    this.httpCache = new Map();
    this.caches = new Map(); // name -> Map(url -> {body, type})
    this.network = [];
  }

  url(name) {
    return new URL(name, SCOPE).href;
  }

  // The page loaded these, so they sit in the HTTP cache (as the server had them then).
  loaded(names) {
    for (const n of names) this.httpCache.set(this.url(n), this.server.get(n === './' ? 'index.html' : n));
  }

  fromServer(url) {
    this.network.push(new URL(url).pathname);
    const name = url === SCOPE ? 'index.html' : url.slice(SCOPE.length);
    const body = this.server.get(name);
    if (body === undefined) return new Response('not found', { status: 404 });
    this.httpCache.set(url, body);
    return new Response(body, { status: 200 });
  }

  fetch(input, init = {}) {
    const url = new URL(typeof input === 'string' ? input : input.url, SCOPE).href;
    if (init.cache === 'force-cache' && this.httpCache.has(url))
      return Promise.resolve(new Response(this.httpCache.get(url), { status: 200 }));
    return Promise.resolve(this.fromServer(url));
  }

  cacheStorage() {
    const browser = this;
    const open = (name) => {
      if (!browser.caches.has(name)) browser.caches.set(name, new Map());
      const entries = browser.caches.get(name);
      return {
        async put(key, response) {
          entries.set(browser.url(typeof key === 'string' ? key : key.url), await response.text());
        },
        async match(key) {
          const url = browser.url(typeof key === 'string' ? key : key.url);
          return entries.has(url) ? new Response(entries.get(url)) : undefined;
        },
      };
    };
    return {
      open: async (name) => open(name),
      keys: async () => [...browser.caches.keys()],
      delete: async (name) => browser.caches.delete(name),
      match: async (key) => {
        for (const name of browser.caches.keys()) {
          const hit = await open(name).match(key);
          if (hit) return hit;
        }
        return undefined;
      },
    };
  }

  // Loads a worker made from the template for the server's files as they are now.
  worker(version) {
    const files = [...this.server.keys()].filter((n) => !['index.html', 'manifest.webmanifest',
      'sw.js'].includes(n)).sort();
    const pages = { 'index.html': sha256(this.server.get('index.html')),
      'manifest.webmanifest': sha256(this.server.get('manifest.webmanifest')) };
    const source = TEMPLATE.replace('@VERSION@', version).replace('@FILES@', JSON.stringify(files))
      .replace('@PAGES@', JSON.stringify(pages));
    const handlers = {};
    const self = {
      location: new URL(SCOPE + 'sw.js'),
      registration: { scope: SCOPE },
      addEventListener: (type, fn) => (handlers[type] = fn),
      skipWaiting: async () => {},
      clients: { claim: async () => {} },
    };
    vm.runInNewContext(source, { self, caches: this.cacheStorage(), fetch: (i, o) => this.fetch(i, o),
      crypto: crypto.webcrypto, Response, URL, Uint8Array, Array, Promise, Object, Error, JSON });
    const run = async (type, extra = {}) => {
      let done = Promise.resolve();
      let answer = null;
      handlers[type](Object.assign({ waitUntil: (p) => (done = p), respondWith: (p) => (answer = p) },
        extra));
      await done;
      return answer;
    };
    return { install: () => run('install'), activate: () => run('activate'),
      fetch: async (url, mode = 'cors') => {
        const answer = await run('fetch', { request: { url: new URL(url, SCOPE).href, method: 'GET',
          mode } });
        return answer ? (await answer).text() : null;
      } };
  }
}

const SITE = {
  'index.html': '<!doctype html><p>page 1</p>',
  'manifest.webmanifest': '{"id":"./"}',
  'main.0000000001.js': 'main 1',
  'quellmark.0000000002.wasm': 'wasm 1',
  'icon-512.0000000003.png': 'icon',
};
const stored = (browser, version) => [...browser.caches.get('quellmark-' + version).keys()]
  .map((u) => u.slice(SCOPE.length)).sort();

test('a first visit copies what the page loaded from the HTTP cache, downloading only the rest',
  async () => {
    const browser = new Browser(SITE);
    browser.loaded(['./', 'manifest.webmanifest', 'main.0000000001.js',
      'quellmark.0000000002.wasm']);
    const worker = browser.worker('v1');
    await worker.install();
    await worker.activate();
    // The icon was never shown by the page: it is the one download.
    assert.deepEqual(browser.network, ['/play/icon-512.0000000003.png']);
    assert.deepEqual(stored(browser, 'v1'), ['', 'icon-512.0000000003.png', 'main.0000000001.js',
      'manifest.webmanifest', 'quellmark.0000000002.wasm']);
  });

test('an update takes unchanged files from the old copy, the changed ones from the server, and ' +
  'replaces the old copy once active', async () => {
  const browser = new Browser(SITE);
  browser.loaded(Object.keys(SITE).map((n) => (n === 'index.html' ? './' : n)));
  const first = browser.worker('v1');
  await first.install();
  await first.activate();
  browser.network.length = 0;

  // The next build: a new page naming a new script. Days later the HTTP cache holds only the
  // old page.
  browser.server.set('index.html', '<!doctype html><p>page 2</p>');
  browser.server.delete('main.0000000001.js');
  browser.server.set('main.0000000004.js', 'main 2');
  for (const url of [...browser.httpCache.keys()]) if (url !== SCOPE) browser.httpCache.delete(url);
  const next = browser.worker('v2');
  await next.install();
  assert.deepEqual(browser.network.sort(), ['/play/', '/play/main.0000000004.js',
    '/play/manifest.webmanifest']);
  // Until the new worker is active the old copy still serves.
  assert.equal(await first.fetch(SCOPE, 'navigate'), '<!doctype html><p>page 1</p>');
  await next.activate();
  assert.deepEqual([...browser.caches.keys()], ['quellmark-v2']);
  assert.equal(await next.fetch(SCOPE, 'navigate'), '<!doctype html><p>page 2</p>');
  assert.equal(await next.fetch('main.0000000004.js'), 'main 2');
});

test('an install whose server holds another version of the page fails and keeps the old copy',
  async () => {
    const browser = new Browser(SITE);
    browser.loaded(Object.keys(SITE).map((n) => (n === 'index.html' ? './' : n)));
    const first = browser.worker('v1');
    await first.install();
    await first.activate();
    browser.server.set('index.html', '<!doctype html><p>page 2</p>');
    const next = browser.worker('v2');
    // Between the worker's download and its install the site changed again.
    browser.server.set('index.html', '<!doctype html><p>page 3</p>');
    await assert.rejects(next.install(), /index\.html on the server is not the version v2/);
    assert.equal(await first.fetch(SCOPE, 'navigate'), '<!doctype html><p>page 1</p>');
  });

test('the copy answers the page for any navigation to it, its files, and leaves the rest to the ' +
  'network', async (t) => {
  const browser = new Browser(SITE);
  browser.loaded(Object.keys(SITE).map((n) => (n === 'index.html' ? './' : n)));
  const worker = browser.worker('v1');
  await worker.install();
  await worker.activate();
  browser.server.set('index.html', 'the server now');
  browser.server.set('elsewhere.html', 'another page');
  const cases = [
    { url: SCOPE, mode: 'navigate', answer: '<!doctype html><p>page 1</p>', network: false },
    { url: SCOPE + 'index.html', mode: 'navigate', answer: '<!doctype html><p>page 1</p>',
      network: false },
    { url: SCOPE + '?from=homescreen', mode: 'navigate', answer: '<!doctype html><p>page 1</p>',
      network: false },
    { url: SCOPE + 'quellmark.0000000002.wasm', mode: 'cors', answer: 'wasm 1', network: false },
    { url: SCOPE + 'elsewhere.html', mode: 'navigate', answer: 'another page', network: true },
    // Not the worker's to answer: another origin.
    { url: 'https://other.example/x.js', mode: 'cors', answer: null, network: false },
  ];
  for (const c of cases) {
    await t.test(c.mode + ' ' + c.url, async () => {
      browser.network.length = 0;
      assert.equal(await worker.fetch(c.url, c.mode), c.answer);
      assert.equal(browser.network.length > 0, c.network);
    });
  }
});
