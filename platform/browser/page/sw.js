// The page's offline copy: every file of the page, kept in one cache named by the build's
// version, filled whole when this worker installs and served from there, so that the page
// loads and plays without a network after one visit. A new build is a new worker with a new
// version: it fills its own cache, takes over, and removes the old one; a page is never served
// a mix of two builds' files.
"use strict";

const kVersion = "@VERSION@";
const kCache = "mudglider-" + kVersion;
const kFiles = [@FILES@];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCache)
    .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("mudglider-") && name !== kCache)
                                      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  const lookup = request.mode === "navigate" ? "index.html" : request;
  event.respondWith(caches.open(kCache)
    .then((cache) => cache.match(lookup, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
