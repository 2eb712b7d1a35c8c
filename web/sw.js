// Keeps a copy of the site so that after one visit the game starts without a network. The site
// build (scripts/web-site.js) fills in the version, the files (their names carry a hash of
// their bytes) and the hashes of the page and the manifest, which keep their names.
//
// The page registers this worker once the game runs, so on a first visit every file is already
// in the browser's HTTP cache: the copy is taken from there, and nothing is downloaded twice. A
// new version is installed in the background (files that did not change come from the old
// copy), then serves from the next start on; a page that runs goes on with what it loaded.
const VERSION = '@VERSION@';
const CACHE = 'quellmark-' + VERSION;
const FILES = @FILES@;
const PAGES = @PAGES@;
// The page is kept once, under the scope's own address.
const PAGE = './';

async function digest(response) {
  const bytes = await response.clone().arrayBuffer();
  const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('');
}

async function keepFile(cache, name) {
  // A name never changes its bytes: any copy will do, an older version's first.
  let response = await caches.match(name);
  if (!response) response = await fetch(name, { cache: 'force-cache' });
  if (!response.ok) throw new Error(name + ': ' + response.status);
  await cache.put(name, response);
}

async function keepPage(cache, name, hash) {
  const url = name === 'index.html' ? PAGE : name;
  // The HTTP cache holds the copy this visit loaded; it serves when it is this version's.
  let response = await fetch(url, { cache: 'force-cache' });
  if (!response.ok || (await digest(response)) !== hash)
    response = await fetch(url, { cache: 'no-cache' });
  if (!response.ok || (await digest(response)) !== hash)
    throw new Error(name + ' on the server is not the version ' + VERSION);
  await cache.put(url, response);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(FILES.map((name) => keepFile(cache, name)).concat(
      Object.entries(PAGES).map(([name, hash]) => keepPage(cache, name, hash))));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('quellmark-') && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  const isPage = request.mode === 'navigate' && (url.pathname === scope.pathname ||
    url.pathname === scope.pathname + 'index.html');
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(isPage ? PAGE : request, { ignoreSearch: isPage }))
    .then((hit) => hit || fetch(request)));
});
