// Offline shell for the web edition: network first, the cached shell when offline.
const CACHE_NAME = "tovren-v2-shell";
const SHELL = ["/browser", "/manifest.webmanifest", "/icons/icon-192.png", "/icons/icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .open(CACHE_NAME)
      .then((cache) => cache.addAll(SHELL))
      .catch(() => undefined),
  );
  self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(names.filter((n) => n !== CACHE_NAME).map((n) => caches.delete(n))),
      )
      .then(() => self.clients.claim()),
  );
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const path = new URL(request.url).pathname;
  // Live data and release downloads are never answered from the cache.
  if (path.startsWith("/api/") || path.startsWith("/releases/")) return;
  event.respondWith(
    fetch(request).catch(() =>
      caches
        .match(request)
        .then((cached) => cached || caches.match("/browser"))
        .then((response) => response || Response.error()),
    ),
  );
});
