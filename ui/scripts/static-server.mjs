// A loopback server for a built site that answers the way the desktop shell's asset protocol
// does: one trailing "/" dropped, percent-decoded, then P, P + ".html", P + "/index.html",
// else "/index.html"; content type from the PNG/WOFF2 signature, else from the extension.
// It can be switched "offline" (every connection dropped) and serves a tiny "/api/ping".
//   node scripts/static-server.mjs [folder] [port]
import { createServer } from "node:http";
import { existsSync, readFileSync, statSync } from "node:fs";
import { join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".ico": "image/vnd.microsoft.icon",
  ".json": "application/json",
};

function contentType(path, bytes) {
  if (bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))) {
    return "image/png";
  }
  if (bytes.subarray(0, 4).toString("latin1") === "wOF2") return "font/woff2";
  const dot = path.lastIndexOf(".");
  return (dot >= 0 && TYPES[path.slice(dot)]) || "application/octet-stream";
}

function fileAt(root, key) {
  const p = normalize(join(root, key));
  if (!p.startsWith(root + sep)) return null; // no escaping the site folder
  return existsSync(p) && statSync(p).isFile() ? p : null;
}

export function lookup(root, requestPath) {
  let p = requestPath;
  if (p.endsWith("/")) p = p.slice(0, -1);
  try {
    p = decodeURIComponent(p);
  } catch {
    // keep it as it came
  }
  if (p === "") p = "index.html";
  if (!p.startsWith("/")) p = "/" + p;
  for (const key of [p, p + ".html", p + "/index.html", "/index.html"]) {
    const file = fileAt(root, key);
    if (file) return { key, file };
  }
  return null;
}

/** Starts the server on 127.0.0.1; resolves once it listens. */
export function startStaticServer(dir, port = 0) {
  const root = normalize(dir);
  const requests = [];
  let offline = false;
  const server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    requests.push({ method: req.method, path: url.pathname });
    if (offline) {
      req.socket.destroy();
      return;
    }
    if (url.pathname === "/api/ping") {
      res.writeHead(200, { "Content-Type": "application/json", "Cache-Control": "no-store" });
      res.end(JSON.stringify({ live: true }));
      return;
    }
    const found = lookup(root, url.pathname);
    if (!found) {
      res.writeHead(404).end();
      return;
    }
    const bytes = readFileSync(found.file);
    res.writeHead(200, {
      "Content-Type": contentType(found.key, bytes),
      "Cache-Control": "no-cache",
    });
    res.end(req.method === "HEAD" ? undefined : bytes);
  });
  return new Promise((resolve) => {
    server.listen(port, "127.0.0.1", () => {
      const { port: actual } = server.address();
      resolve({
        origin: `http://127.0.0.1:${actual}`,
        requests,
        setOffline: (v) => {
          offline = v;
        },
        close: () =>
          new Promise((done) => {
            server.closeAllConnections();
            server.close(() => done());
          }),
      });
    });
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const s = await startStaticServer(process.argv[2] ?? "out", Number(process.argv[3] ?? 8080));
  console.log(`serving ${process.argv[2] ?? "out"} at ${s.origin}`);
}
