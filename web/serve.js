// Serves a folder as a static site:
//   node web/serve.js FOLDER [--host ADDR] [--port N] [--cert FILE --key FILE]
// A file with a .br or .gz copy beside it is sent compressed to a browser that takes it.
// Names carrying a content hash (main.0123456789.js) never change and are cached for good;
// the page, the manifest and the service worker are checked on every visit (304 when
// unchanged). The file itself goes out through Debian's node-send (ranges, ETag,
// Last-Modified, conditional requests). With --cert and --key it serves https.
// Also used by the page tests (require it and call serve()).
'use strict';
const fs = require('fs');
const http = require('http');
const https = require('https');
const path = require('path');

function requireSend() {
  try {
    return require('send');
  } catch (e) {
    // A node from elsewhere than Debian does not look in Debian's module folder by itself.
    console.error('serve.js needs node-send (apt-get install node-send); with a node that is ' +
      'not Debian\'s, run it as NODE_PATH=/usr/share/nodejs node serve.js ...');
    throw e;
  }
}
const send = requireSend();

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.ttf': 'font/ttf', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
};
// Most preferred first.
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];
const HASHED = /\.[0-9a-f]{10}\.[a-z0-9]+$/;
const FOREVER = 'public, max-age=31536000, immutable';

// The codings the request's Accept-Encoding takes (q above 0).
function accepted(header) {
  const out = new Set();
  let star = false;
  const refused = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    if (!name) continue;
    let q = 1;
    for (const p of params) {
      const m = /^\s*q\s*=\s*([0-9.]+)\s*$/.exec(p);
      if (m) q = Number(m[1]);
    }
    if (name === '*') star = q > 0;
    else if (q > 0) out.add(name);
    else refused.add(name);
  }
  if (star) for (const [name] of ENCODINGS) if (!refused.has(name)) out.add(name);
  return out;
}

const isFile = (file) => new Promise((resolve) =>
  fs.stat(file, (err, st) => resolve(!err && st.isFile())));

function plain(res, status, text, headers = {}) {
  if (res.headersSent) return res.destroy();
  res.writeHead(status, Object.assign({ 'Content-Type': 'text/plain; charset=utf-8' }, headers));
  res.end(text + '\n');
}

function handler(root) {
  return async (req, res) => {
    let pathname;
    let name;
    try {
      pathname = new URL(req.url, 'http://x').pathname;
      name = decodeURIComponent(pathname);
    } catch (e) {
      return plain(res, 400, 'bad request');
    }
    if (req.method !== 'GET' && req.method !== 'HEAD')
      return plain(res, 405, 'only GET and HEAD', { Allow: 'GET, HEAD' });
    if (name.endsWith('/')) {
      name += 'index.html';
      pathname += 'index.html';
    }
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep) || name.includes('\0')) return plain(res, 404, 'not found');

    // The compressed copy this browser takes, if the site has one.
    const takes = accepted(req.headers['accept-encoding']);
    let coding = null;
    for (const [encoding, suffix] of ENCODINGS) {
      if (takes.has(encoding) && (await isFile(file + suffix))) {
        coding = [encoding, suffix];
        break;
      }
    }
    const type = TYPES[path.extname(file)] || 'application/octet-stream';
    const stream = send(req, pathname + (coding ? coding[1] : ''), {
      root, index: false, dotfiles: 'deny', etag: true, lastModified: true, cacheControl: false,
    });
    stream.on('headers', (r) => {
      r.setHeader('Content-Type', type);
      r.setHeader('Vary', 'Accept-Encoding');
      r.setHeader('Cache-Control', HASHED.test(name) ? FOREVER : 'no-cache');
      r.setHeader('X-Content-Type-Options', 'nosniff');
      if (coding) r.setHeader('Content-Encoding', coding[0]);
    });
    stream.on('directory', () => plain(res, 404, 'not found'));
    stream.on('error', (err) => {
      const status = err.status || 500;
      plain(res, status === 403 ? 404 : status, status === 404 || status === 403 ? 'not found' :
        'cannot send the file');
    });
    stream.pipe(res);
  };
}

// Resolves to the listening server. tls: {cert, key} (PEM texts) serves https.
function serve(root, host, port, tls = null) {
  root = path.resolve(root);
  const server = tls ? https.createServer(tls, handler(root)) : http.createServer(handler(root));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

const USAGE = 'usage: node serve.js FOLDER [--host ADDR] [--port N] [--cert FILE --key FILE]';

if (require.main === module) {
  const args = process.argv.slice(2);
  let root = null, host = '127.0.0.1', port = 8080, cert = null, key = null;
  for (let i = 0; i < args.length; ++i) {
    const value = i + 1 < args.length ? args[i + 1] : null;
    if (args[i] === '--host' && value !== null) host = args[++i];
    else if (args[i] === '--port' && value !== null) port = Number(args[++i]);
    else if (args[i] === '--cert' && value !== null) cert = args[++i];
    else if (args[i] === '--key' && value !== null) key = args[++i];
    else if (!root && !args[i].startsWith('--')) root = args[i];
    else {
      console.error('serve.js: unknown or incomplete argument ' + JSON.stringify(args[i]) + '\n' +
        USAGE);
      process.exit(2);
    }
  }
  if (!root || !Number.isInteger(port) || port < 1 || port > 65535 || !cert !== !key) {
    console.error(USAGE);
    process.exit(2);
  }
  let tls = null;
  try {
    if (cert) tls = { cert: fs.readFileSync(cert), key: fs.readFileSync(key) };
  } catch (e) {
    console.error('serve.js: cannot read the certificate: ' + e.message);
    process.exit(1);
  }
  serve(root, host, port, tls).then((server) => {
    const a = server.address();
    const shown = a.family === 'IPv6' ? '[' + a.address + ']' : a.address;
    console.log('Quellmark is served on ' + (tls ? 'https' : 'http') + '://' + shown + ':' +
      a.port + '/ (Ctrl+C stops)');
  }, (e) => {
    console.error('cannot serve on ' + host + ':' + port + ': ' + e.message);
    process.exit(1);
  });
}

module.exports = { serve, accepted };
