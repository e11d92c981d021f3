// The page's service worker: after a first visit every file of the page is
// kept in a cache of this version of the site, and served from there, so the
// page works with no network. A new version of the site (any file changed)
// is a new sw.js, whose cache is filled beside the old one and used once no
// tab shows the old version: a page never mixes the files of two versions.
// The build writes the version and the list of files (web/stamp_site.py).
'use strict';

const version = '@ULP_SITE_VERSION@';
const files = @ULP_SITE_FILES@;
const cacheName = 'ulp-site-' + version;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(['./'].concat(files))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('ulp-site-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
