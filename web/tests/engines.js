// The page in the other engines a phone's browser may have, driven the same way: WebKit
// (Debian's WebKitGTK MiniBrowser through its WebDriver, on a virtual X display of its own)
// and Gecko (Debian's Firefox ESR through puppeteer-core over WebDriver BiDi). Each opened
// engine gives: goto(url), run(fn, arg) (fn runs in the page; a promise it returns is awaited),
// reload(), newTab(url) (the tab is closed and a new one opened), close().
'use strict';
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');

const WEBKIT_DRIVER = process.env.QM_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const WEBKIT_BROWSER = process.env.QM_WEBKIT_BROWSER ||
  '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const XVFB = process.env.QM_XVFB || '/usr/bin/Xvfb';
const FIREFOX = process.env.QM_FIREFOX || '/usr/bin/firefox-esr';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// What keeps an engine from running here, or "" when it can.
function missing(files) {
  const gone = files.filter((f) => !fs.existsSync(f));
  return gone.length ? 'not installed: ' + gone.join(', ') : '';
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const port = s.address().port;
      s.close(() => resolve(port));
    });
  });
}

// A virtual X display: Xvfb picks a free number and writes it to the pipe it is given.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const x = spawn(XVFB, ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let out = '', err = '';
    x.stderr.on('data', (d) => (err += d));
    x.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve({ process: x, display: ':' + out.trim() });
    });
    x.once('exit', (code) => reject(new Error('Xvfb stopped (' + code + '): ' + err.slice(-400))));
    x.once('error', reject);
  });
}

// One classic WebDriver command.
function command(port, method, where, body) {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? null : JSON.stringify(body);
    const req = http.request({ host: '127.0.0.1', port, method, path: where,
      headers: data ? { 'Content-Type': 'application/json',
        'Content-Length': Buffer.byteLength(data) } : {} }, (res) => {
      let text = '';
      res.on('data', (c) => (text += c));
      res.on('end', () => {
        let json;
        try {
          json = JSON.parse(text);
        } catch (e) {
          return reject(new Error(method + ' ' + where + ': ' + text.slice(0, 300)));
        }
        if (json.value && json.value.error)
          return reject(new Error(method + ' ' + where + ': ' + json.value.error + ': ' +
            json.value.message));
        resolve(json.value);
      });
    });
    req.on('error', reject);
    if (data) req.write(data);
    req.end();
  });
}

async function openWebKit() {
  const xvfb = await startXvfb();
  const port = await freePort();
  const driver = spawn(WEBKIT_DRIVER, ['--port=' + port],
    { stdio: 'ignore', env: Object.assign({}, process.env, { DISPLAY: xvfb.display }) });
  const stop = () => {
    driver.kill();
    xvfb.process.kill();
  };
  try {
    for (let i = 0; ; ++i) {
      try {
        await command(port, 'GET', '/status');
        break;
      } catch (e) {
        if (i > 100) throw new Error('WebKitWebDriver did not answer: ' + e.message);
        await sleep(100);
      }
    }
    const session = await command(port, 'POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary: WEBKIT_BROWSER, args: ['--automation'] } } } });
    const at = '/session/' + session.sessionId;
    // An async script: the page function's result, or its failure, comes back through done.
    const run = async (fn, arg) => {
      const out = await command(port, 'POST', at + '/execute/async', { args: [arg === undefined ?
        null : arg], script: 'const done = arguments[arguments.length - 1];' +
        'Promise.resolve().then(() => (' + fn.toString() + ')(arguments[0]))' +
        '.then((v) => done({ v: v === undefined ? null : v }), ' +
        '(e) => done({ e: String(e && e.stack || e) }));' });
      if (out && out.e) throw new Error('in the page: ' + out.e);
      return out ? out.v : null;
    };
    return {
      name: 'WebKit ' + session.capabilities.browserVersion,
      goto: (url) => command(port, 'POST', at + '/url', { url }),
      run,
      reload: () => command(port, 'POST', at + '/refresh', {}),
      async newTab(url) {
        const made = await command(port, 'POST', at + '/window/new', { type: 'tab' });
        await command(port, 'DELETE', at + '/window');
        await command(port, 'POST', at + '/window', { handle: made.handle });
        await command(port, 'POST', at + '/url', { url });
      },
      async close() {
        await command(port, 'DELETE', at).catch(() => {});
        stop();
      },
    };
  } catch (e) {
    stop();
    throw e;
  }
}

async function openFirefox() {
  const puppeteer = require(process.env.QM_PUPPETEER || 'puppeteer-core');
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: FIREFOX,
    headless: true, userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'quellmark-firefox-')) });
  let page = await browser.newPage();
  const errors = [];
  const watch = (p) => p.on('pageerror', (e) => errors.push(e.message));
  watch(page);
  return {
    name: 'Firefox ' + (await browser.version()).replace(/^firefox\//, ''),
    errors,
    goto: (url) => page.goto(url),
    run: (fn, arg) => page.evaluate(fn, arg === undefined ? null : arg),
    reload: () => page.reload(),
    async newTab(url) {
      await page.close();
      page = await browser.newPage();
      watch(page);
      await page.goto(url);
    },
    close: () => browser.close(),
  };
}

const ENGINES = [
  { name: 'WebKit', why: () => missing([WEBKIT_DRIVER, WEBKIT_BROWSER, XVFB]), open: openWebKit },
  { name: 'Firefox', why: () => missing([FIREFOX]), open: openFirefox },
];

module.exports = { ENGINES };
