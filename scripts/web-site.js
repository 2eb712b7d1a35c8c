// Turns the staged site of scripts/web-build.sh into the one that is served:
//   node scripts/web-site.js SITE_DIR WORKER_TEMPLATE
// Every file the page loads but the page, the manifest and the service worker gets the hash of
// its content in its name (main.js -> main.0123456789.js), so a server may let browsers keep
// it for good (the licence texts keep theirs);
// the page and the manifest name the new files, and the service worker learns the list of
// files, the hash of the page and the manifest, and a version made of all of them.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

// Checked on every visit, so these keep their names.
const PAGES = ['index.html', 'manifest.webmanifest'];
const WORKER = 'sw.js';
const HASHED = /\.[0-9a-f]{10}\.[a-z0-9]+$/;

const sha256 = (data) => crypto.createHash('sha256').update(data).digest('hex');
const served = (name) => !/\.(br|gz)$/.test(name);
const ASSET = /\.(js|wasm|ttf|png|svg)$/;

function hashNames(dir) {
  const renamed = new Map();
  for (const name of fs.readdirSync(dir).sort()) {
    if (PAGES.includes(name) || name === WORKER || !ASSET.test(name) || HASHED.test(name)) continue;
    const ext = path.extname(name);
    const hashed = name.slice(0, name.length - ext.length) + '.' +
      sha256(fs.readFileSync(path.join(dir, name))).slice(0, 10) + ext;
    fs.renameSync(path.join(dir, name), path.join(dir, hashed));
    renamed.set(name, { hashed, bytes: fs.statSync(path.join(dir, hashed)).size });
  }
  return renamed;
}

// "name" becomes "name.HASH.ext" wherever the page or the manifest quote it, and
// @BYTES:name@ the file's size (the page shows progress by it: a compressed response's
// length is not what arrives).
function stampPages(dir, renamed) {
  for (const page of PAGES) {
    const file = path.join(dir, page);
    let text = fs.readFileSync(file, 'utf8');
    for (const [name, { hashed, bytes }] of renamed) {
      text = text.split('"' + name + '"').join('"' + hashed + '"');
      text = text.split('@BYTES:' + name + '@').join(String(bytes));
    }
    const left = /"([\w.-]+\.(?:js|wasm|ttf|png|svg))"|@BYTES:[^@]*@/.exec(text);
    if (left && !HASHED.test(left[1] || '')) throw new Error(page + ' names ' + left[0] +
      ', which is not a file of the site');
    fs.writeFileSync(file, text);
  }
}

// Writes DIR/sw.js from the template for what DIR holds now.
function writeWorker(dir, template) {
  const files = fs.readdirSync(dir).filter((n) => served(n) && HASHED.test(n)).sort();
  const pages = {};
  for (const page of PAGES) pages[page] = sha256(fs.readFileSync(path.join(dir, page)));
  const version = sha256(JSON.stringify([files, pages])).slice(0, 16);
  const text = template.replace('@VERSION@', version)
    .replace('@FILES@', JSON.stringify(files))
    .replace('@PAGES@', JSON.stringify(pages));
  if (/@[A-Z]+@/.test(text)) throw new Error('the service worker template has an unknown mark');
  fs.writeFileSync(path.join(dir, WORKER), text);
  return version;
}

if (require.main === module) {
  const [dir, template] = process.argv.slice(2);
  if (!dir || !template) {
    console.error('usage: node scripts/web-site.js SITE_DIR WORKER_TEMPLATE');
    process.exit(2);
  }
  try {
    stampPages(dir, hashNames(dir));
    console.log('version ' + writeWorker(dir, fs.readFileSync(template, 'utf8')));
  } catch (e) {
    console.error('web-site.js: ' + e.message);
    process.exit(1);
  }
}
