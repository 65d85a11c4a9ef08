// "/landing": the download catalogue of the browser's editions.
import { useEffect, useState } from "react";
import { cloudOrigin } from "../../bridge/cloud";
import {
  CATALOGUE_PATH,
  byPlatform,
  downloadUrl,
  formatSize,
  mergeCatalogue,
  VERSION,
  type Edition,
} from "./catalogue";

const CATALOGUE_TIMEOUT_MS = 6000;

export function LandingPage() {
  const [editions, setEditions] = useState<Edition[]>(() => mergeCatalogue(null));
  useEffect(() => {
    let live = true;
    fetch(cloudOrigin + CATALOGUE_PATH, {
      signal: AbortSignal.timeout(CATALOGUE_TIMEOUT_MS),
      cache: "no-store",
    })
      .then((r) => (r.ok ? r.json() : null))
      .then((body: unknown) => {
        if (live) setEditions(mergeCatalogue(body));
      })
      .catch(() => {
        // the built-in list stays
      });
    return () => {
      live = false;
    };
  }, []);
  return (
    <section className="mx-auto flex w-full max-w-4xl flex-1 flex-col gap-6 p-8">
      <header className="flex items-center gap-4">
        <img src="/icons/icon-192.png" alt="" width={64} height={64} />
        <div>
          <h1 className="text-3xl font-black tracking-tight">Download Tovren Browser</h1>
          <p className="opacity-75">
            Version {VERSION} · privacy-first, no telemetry, nothing kept on disk by the core.
          </p>
        </div>
      </header>
      {byPlatform(editions).map(([platform, list]) => (
        <section key={platform} className="flex flex-col gap-3">
          <h2 className="text-xl font-bold">{platform}</h2>
          {list.map((e) => (
            <article
              key={e.fileName}
              className="flex flex-col gap-2 rounded-xl border bg-card p-4"
              data-testid="edition"
            >
              <div className="flex flex-wrap items-center justify-between gap-3">
                <div>
                  <p className="font-semibold">{e.edition}</p>
                  <p className="font-mono text-sm">{e.fileName}</p>
                </div>
                <a
                  href={downloadUrl(cloudOrigin, e.fileName)}
                  rel="noreferrer"
                  className="rounded-lg bg-primary px-4 py-2 font-bold text-background"
                >
                  Download{e.sizeBytes !== null ? ` (${formatSize(e.sizeBytes)})` : ""}
                </a>
              </div>
              <p className="break-all font-mono text-xs opacity-75">
                SHA-256: {e.sha256 ?? "published with the release"}
              </p>
            </article>
          ))}
        </section>
      ))}
      <p className="text-sm opacity-70">
        Check a download before installing it: <code className="font-mono">sha256sum FILE</code>{" "}
        must print the digest shown above.
      </p>
    </section>
  );
}
