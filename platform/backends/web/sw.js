// The game's service worker: keeps the page, the .js glue, the .wasm, the asset pack, the web
// app manifest and the icons in one cache named after the build's stamp, so the game opens
// offline once it has been opened online. scripts/web.sh writes the stamp (a hash of those
// files) in place of @STAMP@: a new build is a new worker, which fills its own cache and then
// drops the caches of older builds. Only these files are answered from the cache; every other
// request (other pages beside the game, such as the level editor) goes to the network as if
// there were no worker.
'use strict';
const CACHE = 'sweetswap-@STAMP@';
const FILES = ['index.html', 'sweetswap.js', 'sweetswap.wasm', 'sweetswap.data',
               'manifest.webmanifest', 'icons/sweetswap-192.png', 'icons/sweetswap-512.png'];
const scope = new URL('./', self.location).pathname;

self.addEventListener('install', (event) => {
  // Straight from the server (not the browser's HTTP cache), so the cache holds this build.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('sweetswap-') && n !== CACHE)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || !url.pathname.startsWith(scope)) return;
  // The page is the same whatever its arguments (?level=N&seed=S).
  let name = url.pathname.slice(scope.length);
  if (name === '') name = 'index.html';
  if (!FILES.includes(name)) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(name))
    .then((hit) => hit || fetch(request)));
});
