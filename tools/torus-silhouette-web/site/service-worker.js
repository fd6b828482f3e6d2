// Keeps the page's files, so that it opens and works without a network once it has been loaded.
'use strict';

const CACHE = 'torus-silhouette-web-1';
const FILES = ['./', 'index.html', 'page.css', 'page.js', 'torus-silhouette.js',
               'torus-silhouette.wasm', 'illustration.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((keys) => Promise.all(
    keys.filter((key) => key !== CACHE).map((key) => caches.delete(key)))));
});

// The network first, so that a new build shows at once; the kept copy when there is none.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).then((response) => {
    const copy = response.clone();
    caches.open(CACHE).then((cache) => cache.put(event.request, copy));
    return response;
  }).catch(() => caches.match(event.request)));
});
