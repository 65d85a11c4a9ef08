// The import dialog: bookmarks from installed browsers and files, passwords from CSV exports,
// the vault's passkey, default-browser registration and the release verifier.
import { useEffect, useRef, useState } from "react";
import {
  detectInstalledBrowsers,
  importBrowserBookmarks,
  registerDefaultBrowser,
  verifyUpdateManifest,
} from "../../bridge/system";
import type { KnownBrowser, UpdateManifestCheck } from "../../bridge/types";
import { browser, getBrowserState } from "../browser";
import { enrollPasskey, storedPasskeyId } from "../vault";
import { importBookmarkFile } from "./bookmarkFile";
import { asBookmarks, browserImportNotice, releaseLine } from "./model";
import { importPasswordCsv } from "./passwordCsv";

const card = "rounded-xl border border-white/15 bg-black/20 p-3 space-y-2";
const button =
  "rounded-lg bg-emerald-600 px-3 py-1.5 text-sm font-semibold text-white hover:bg-emerald-500 disabled:opacity-50";

/** Files larger than this are not read (an export of thousands of logins is far smaller). */
const MAX_FILE_BYTES = 20 * 1024 * 1024;

async function readText(file: File): Promise<string | null> {
  if (file.size > MAX_FILE_BYTES) return null;
  try {
    return await file.text();
  } catch {
    return null;
  }
}

export function ImportDialog() {
  const [browsers, setBrowsers] = useState<KnownBrowser[]>([]);
  const [release, setRelease] = useState<UpdateManifestCheck | null>(null);
  const [releaseShown, setReleaseShown] = useState("");
  const [notice, setNotice] = useState("");
  const [busy, setBusy] = useState("");
  const [passkeyBound, setPasskeyBound] = useState(() => storedPasskeyId() !== null);
  const bookmarkInput = useRef<HTMLInputElement>(null);
  const csvInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let live = true;
    void detectInstalledBrowsers().then((b) => live && setBrowsers(b));
    void verifyUpdateManifest().then((r) => live && setRelease(r));
    return () => {
      live = false;
    };
  }, []);

  const importFrom = async (b: KnownBrowser) => {
    const id = String(b.id ?? "");
    const name = String(b.name ?? id);
    setBusy(id);
    const list = asBookmarks(await importBrowserBookmarks(id));
    if (list.length > 0) browser.mergeBookmarks(list);
    setNotice(browserImportNotice(list.length, name));
    setBusy("");
  };

  const onBookmarkFile = async (file: File | undefined) => {
    if (!file) return;
    const text = await readText(file);
    const r = importBookmarkFile(text ?? "", file.name);
    if (r.bookmarks.length > 0) browser.mergeBookmarks(asBookmarks(r.bookmarks));
    setNotice(r.notice);
  };

  const onCsvFile = async (file: File | undefined) => {
    if (!file) return;
    const text = await readText(file);
    const existing = getBrowserState().credentials;
    const r = importPasswordCsv(text ?? "", file.name, existing, Date.now());
    if (r.credentials.length > 0) browser.setCredentials([...r.credentials, ...existing]);
    setNotice(r.notice);
  };

  const bindPasskey = async () => {
    setBusy("passkey");
    const r = await enrollPasskey();
    setPasskeyBound(storedPasskeyId() !== null);
    setNotice(r.message);
    setBusy("");
  };

  const makeDefault = async () => {
    setBusy("default");
    setNotice((await registerDefaultBrowser()).message);
    setBusy("");
  };

  const verify = async () => {
    setBusy("verify");
    const r = await verifyUpdateManifest();
    setRelease(r);
    setReleaseShown(releaseLine(r));
    setBusy("");
  };

  return (
    <div className="space-y-3" data-testid="import-dialog">
      {notice && (
        <div
          className="rounded-lg bg-emerald-900/60 px-3 py-2 text-sm"
          role="status"
          data-testid="import-notice"
        >
          {notice}
        </div>
      )}
      <section className={card}>
        <div className="text-sm font-semibold">Installed browsers</div>
        {browsers.length === 0 ? (
          <div className="text-xs opacity-70">No other browser profile was found here.</div>
        ) : (
          <div className="flex flex-wrap gap-2">
            {browsers.map((b) => (
              <button
                key={String(b.id)}
                className={button}
                disabled={busy !== ""}
                onClick={() => void importFrom(b)}
              >
                {"Import " + String(b.name ?? b.id)}
              </button>
            ))}
          </div>
        )}
      </section>
      <section className={card}>
        <div className="text-sm font-semibold">Files</div>
        <div className="flex flex-wrap gap-2">
          <button className={button} onClick={() => bookmarkInput.current?.click()}>
            Import Bookmarks File (.html)
          </button>
          <button className={button} onClick={() => csvInput.current?.click()}>
            Import Passwords CSV
          </button>
        </div>
        <input
          ref={bookmarkInput}
          type="file"
          accept=".html,.htm"
          className="hidden"
          data-testid="bookmark-file"
          onChange={(e) => {
            void onBookmarkFile(e.target.files?.[0]);
            e.target.value = "";
          }}
        />
        <input
          ref={csvInput}
          type="file"
          accept=".csv"
          className="hidden"
          data-testid="password-csv"
          onChange={(e) => {
            void onCsvFile(e.target.files?.[0]);
            e.target.value = "";
          }}
        />
        <div className="text-xs opacity-70">
          Chrome, Brave, Edge, Firefox, Safari, 1Password and Bitwarden exports are read here, on
          this machine; nothing is uploaded.
        </div>
      </section>
      <section className={card}>
        <div className="flex flex-wrap gap-2">
          <button className={button} disabled={busy !== ""} onClick={() => void bindPasskey()}>
            {passkeyBound ? "Biometric Passkey Active" : "Bind Windows Hello / Touch ID"}
          </button>
          <button className={button} disabled={busy !== ""} onClick={() => void makeDefault()}>
            Set Tovren as Default Browser
          </button>
          <button className={button} disabled={busy !== ""} onClick={() => void verify()}>
            Verify PQ-OTA Release Manifest
          </button>
        </div>
        {releaseShown && (
          <div className="text-xs" data-testid="release-line">
            {releaseShown}
          </div>
        )}
        {release?.manifestSha256 && (
          <div className="break-all font-mono text-[10px] opacity-60">
            SHA-256 {release.manifestSha256} • BLAKE3 {release.manifestBlake3}
          </div>
        )}
      </section>
    </div>
  );
}
