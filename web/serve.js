// Serves a folder as a static site: node web/serve.js FOLDER [--host ADDR] [--port N]
// Also used by the page tests (require it and call serve()).
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.ttf': 'font/ttf', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.json': 'application/json',
};

// Resolves to the listening server.
function serve(root, host, port) {
  root = path.resolve(root);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep) || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(404).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size,
        // The service worker keeps the offline copy; the network copy is always checked.
        'Cache-Control': 'no-cache',
      });
      if (req.method === 'HEAD') res.end();
      else fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (require.main === module) {
  const args = process.argv.slice(2);
  let root = null, host = '127.0.0.1', port = 8080;
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--host' && i + 1 < args.length) host = args[++i];
    else if (args[i] === '--port' && i + 1 < args.length) port = Number(args[++i]);
    else if (!root && !args[i].startsWith('--')) root = args[i];
    else {
      console.error('usage: node serve.js FOLDER [--host ADDR] [--port N]');
      process.exit(2);
    }
  }
  if (!root || !Number.isInteger(port) || port < 1 || port > 65535) {
    console.error('usage: node serve.js FOLDER [--host ADDR] [--port N]');
    process.exit(2);
  }
  serve(root, host, port).then((server) => {
    const a = server.address();
    const shown = a.family === 'IPv6' ? '[' + a.address + ']' : a.address;
    console.log('Quellmark is served on http://' + shown + ':' + a.port + '/ (Ctrl+C stops)');
  }, (e) => {
    console.error('cannot serve on ' + host + ':' + port + ': ' + e.message);
    process.exit(1);
  });
}

module.exports = { serve };
