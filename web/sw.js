// The page's service worker: keeps this build's page, programs, tables and
// examples, so that a page once visited opens and works with no network. A
// new build has another VERSION: the browser installs it on the next visit
// online, and it drops the caches of the builds before it.
'use strict';
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'ploxen-' + VERSION;

self.addEventListener('install', e => {
  e.waitUntil(caches.open(CACHE)
    // Asked of the server again, which answers "not modified" for what
    // the browser has from this visit.
    .then(cache => cache.addAll(FILES.map(f => new Request(f, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', e => {
  e.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(n => n.startsWith('ploxen-') && n !== CACHE).map(n => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's own files from the cache (the address's query and key script
// do not change the file), anything else from the network.
self.addEventListener('fetch', e => {
  const request = e.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  e.respondWith(caches.open(CACHE)
    .then(cache => cache.match(request, { ignoreSearch: true }))
    .then(hit => hit || fetch(request)));
});
