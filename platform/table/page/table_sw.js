// The table page's service worker, served as its sw.js: the page registers one as the game's
// page does, and a phone keeps the page as an app with it. A table is played live, so this one
// keeps nothing: every request goes to the table, and caches an earlier worker of this address
// left are removed.
"use strict";

self.addEventListener("install", () => self.skipWaiting());

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});
