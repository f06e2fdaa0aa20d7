// The page's service worker: the build is kept in a cache named by the build, so
// the game starts and plays offline after the first visit. A new build is a new
// worker (its name below changes): it fills its own cache, takes over at once, drops
// the old caches, and the page reloads into it (shell.html).
const build = "@LEDGER_BUILD@";
const cacheName = "ledgerdash-" + build;
const files = ["./", "index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest",
               "icons/icon-192.png", "icons/icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(files.map((f) => new Request(f, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("ledgerdash-") && n !== cacheName)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The build's files come from the cache (the query of ?autopilot=... pages is not
// part of the file); anything else goes to the network.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(cacheName).then((cache) =>
    cache.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request))));
});
