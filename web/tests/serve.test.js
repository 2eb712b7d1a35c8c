// The static server under node: which compressed copy goes to which browser, the cache
// headers by kind of name, revalidation answered 304, ranges, what it refuses, and https with
// the certificates ./play.sh --web --https makes.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const https = require('https');
const os = require('os');
const path = require('path');
const { serve } = require('../serve.js');

let root;
let server;
let port;

const FILES = {
  'index.html': '<!doctype html><title>plain</title>',
  'index.html.br': 'brotli bytes',
  'index.html.gz': 'gzip bytes',
  'main.0123456789.js': 'console.log("plain");',
  'main.0123456789.js.gz': 'gzip js',
  'quellmark.abcdef0123.wasm': 'wasm',
  'manifest.webmanifest': '{}',
  '.hidden': 'secret',
  'folder/inside.txt': 'inside',
};

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'quellmark-serve-'));
  for (const [name, body] of Object.entries(FILES)) {
    fs.mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    fs.writeFileSync(path.join(root, name), body);
  }
  server = await serve(root, '127.0.0.1', 0);
  port = server.address().port;
});

after(() => {
  if (server) server.close();
});

function get(pathname, headers = {}, { method = 'GET', client = http, options = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = client.request(Object.assign({ host: '127.0.0.1', port, path: pathname, method,
      headers }, options), (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers,
        body: Buffer.concat(parts).toString() }));
    });
    req.on('error', reject);
    req.end();
  });
}

const BROWSER = 'gzip, deflate, br, zstd';

test('each browser gets the compressed copy it takes, with the type of the file', async (t) => {
  const cases = [
    { path: '/', accept: BROWSER, coding: 'br', body: 'brotli bytes', type: /^text\/html/ },
    { path: '/index.html', accept: 'gzip', coding: 'gzip', body: 'gzip bytes' },
    { path: '/index.html', accept: 'br;q=0, gzip;q=0.5', coding: 'gzip', body: 'gzip bytes' },
    { path: '/index.html', accept: '*', coding: 'br', body: 'brotli bytes' },
    { path: '/index.html', accept: '*, br;q=0', coding: 'gzip', body: 'gzip bytes' },
    { path: '/index.html', accept: undefined, coding: undefined, body: FILES['index.html'] },
    { path: '/index.html', accept: 'identity', coding: undefined, body: FILES['index.html'] },
    // No .br beside it: the next best.
    { path: '/main.0123456789.js', accept: BROWSER, coding: 'gzip', body: 'gzip js',
      type: /^text\/javascript/ },
    { path: '/quellmark.abcdef0123.wasm', accept: BROWSER, coding: undefined, body: 'wasm',
      type: /^application\/wasm$/ },
    { path: '/manifest.webmanifest', accept: BROWSER, coding: undefined, body: '{}',
      type: /^application\/manifest\+json$/ },
  ];
  for (const c of cases) {
    await t.test(c.path + ' with ' + JSON.stringify(c.accept), async () => {
      const r = await get(c.path, c.accept === undefined ? {} : { 'Accept-Encoding': c.accept });
      assert.equal(r.status, 200);
      assert.equal(r.headers['content-encoding'], c.coding);
      assert.equal(r.body, c.body);
      assert.equal(r.headers['content-length'], String(Buffer.byteLength(c.body)));
      assert.equal(r.headers.vary, 'Accept-Encoding');
      if (c.type) assert.match(r.headers['content-type'], c.type);
    });
  }
});

test('hashed names are cached for good, the rest is checked on every visit', async (t) => {
  const cases = [
    { path: '/main.0123456789.js', cache: 'public, max-age=31536000, immutable' },
    { path: '/quellmark.abcdef0123.wasm', cache: 'public, max-age=31536000, immutable' },
    { path: '/', cache: 'no-cache' },
    { path: '/manifest.webmanifest', cache: 'no-cache' },
  ];
  for (const c of cases) {
    await t.test(c.path, async () => {
      assert.equal((await get(c.path, { 'Accept-Encoding': BROWSER })).headers['cache-control'],
        c.cache);
    });
  }
});

test('a revalidation of an unchanged file is answered 304 without a body', async (t) => {
  for (const accept of [BROWSER, 'gzip', '']) {
    await t.test('Accept-Encoding ' + JSON.stringify(accept), async () => {
      const first = await get('/index.html', { 'Accept-Encoding': accept });
      assert.ok(first.headers.etag && first.headers['last-modified']);
      for (const ask of [{ 'If-None-Match': first.headers.etag },
        { 'If-Modified-Since': first.headers['last-modified'] }]) {
        const again = await get('/index.html', Object.assign({ 'Accept-Encoding': accept }, ask));
        assert.equal(again.status, 304, JSON.stringify(ask));
        assert.equal(again.body, '');
        assert.equal(again.headers['content-encoding'], undefined);
      }
      const stale = await get('/index.html', { 'Accept-Encoding': accept,
        'If-None-Match': 'W/"0-0"' });
      assert.equal(stale.status, 200);
    });
  }
  // Each coding is its own copy with its own tag, so a cache never mixes them up.
  const tags = new Set();
  for (const accept of [BROWSER, 'gzip', ''])
    tags.add((await get('/index.html', { 'Accept-Encoding': accept })).headers.etag);
  assert.equal(tags.size, 3);
});

test('ranges and HEAD', async () => {
  const part = await get('/main.0123456789.js', { Range: 'bytes=0-6' });
  assert.equal(part.status, 206);
  assert.equal(part.body, 'console');
  const head = await get('/main.0123456789.js', { 'Accept-Encoding': 'gzip' }, { method: 'HEAD' });
  assert.equal(head.status, 200);
  assert.equal(head.body, '');
  assert.equal(head.headers['content-length'], String(FILES['main.0123456789.js.gz'].length));
});

test('what is not a file of the site is refused', async (t) => {
  const cases = [
    { path: '/missing.js', status: 404 },
    { path: '/..%2f..%2f..%2fetc%2fpasswd', status: 404 },
    { path: '/%2e%2e/serve.test.js', status: 404 },
    { path: '/.hidden', status: 404 },
    { path: '/folder', status: 404 },
    { path: '/folder/', status: 404 },
    { path: '/nul%00.js', status: 404 },
    { path: '/%E0%A4%A', status: 400 },
    { path: '/index.html', method: 'POST', status: 405 },
  ];
  for (const c of cases) {
    await t.test((c.method || 'GET') + ' ' + c.path, async () => {
      const r = await get(c.path, {}, { method: c.method || 'GET' });
      assert.equal(r.status, c.status);
      assert.ok(!r.body.includes('secret') && !r.body.includes('root:'));
    });
  }
  assert.equal((await get('/folder/inside.txt')).body, 'inside');
});

test('https with the certificate made for this machine', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quellmark-cert-'));
  execFileSync(path.join(__dirname, '../../scripts/web-cert.sh'),
    [dir, 'localhost', '127.0.0.1']);
  const tls = { cert: fs.readFileSync(path.join(dir, 'server.pem')),
    key: fs.readFileSync(path.join(dir, 'server.key')) };
  const secure = await serve(root, '127.0.0.1', 0, tls);
  try {
    const ca = fs.readFileSync(path.join(dir, 'ca.pem'));
    // Verified against the machine's own authority, for the address and for the name.
    for (const servername of [undefined, 'localhost']) {
      const r = await get('/index.html', { 'Accept-Encoding': 'gzip' }, { client: https,
        options: { port: secure.address().port, ca, servername } });
      assert.equal(r.status, 200);
      assert.equal(r.body, 'gzip bytes');
    }
    // Any other name is not covered.
    await assert.rejects(get('/index.html', {}, { client: https,
      options: { port: secure.address().port, ca, servername: 'elsewhere.example' } }),
    /altnames|does not match/);
  } finally {
    secure.close();
  }
});
