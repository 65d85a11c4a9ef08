// The app store: the maker's catalogue (from the cloud when it answers), the six page extension
// switches, the Chrome MV3 loader and a trust summary of what is installed.
import { useEffect, useState } from "react";
import { cloudRequest } from "../../bridge/cloud";
import { listMv3Extensions, loadMv3Extension, removeMv3Extension } from "../../bridge/extensions";
import { isNativeShell } from "../../bridge/native";
import { browser } from "../browser";
import {
  appOpening,
  loadedNotice,
  NATIVE_EXTENSIONS,
  pickManifest,
  putFirst,
  readCatalogue,
  readSwitches,
  readWebRegistry,
  recordFromManifest,
  SWITCHES_KEY,
  toRecord,
  WEB_REGISTRY_KEY,
  type CatalogueApp,
  type ExtensionRecord,
  type Switches,
} from "./model";

type StoreTab = "catalogue" | "native" | "mv3" | "trust";

const card = "rounded-xl border border-white/15 bg-black/20 p-3 space-y-2";
const button =
  "rounded-lg bg-emerald-600 px-3 py-1.5 text-sm font-semibold text-white hover:bg-emerald-500 disabled:opacity-50";
const input = "w-full rounded-lg border border-white/20 bg-black/40 px-2 py-1.5 text-sm";
const CATALOGUE_TIMEOUT_MS = 8000;
const MAX_MANIFEST_BYTES = 1024 * 1024;

function readLocal(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeLocal(key: string, value: unknown): void {
  try {
    window.localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // kept for this page only
  }
}

export function AppStoreDialog() {
  const native = isNativeShell();
  // In the desktop program the folder loader is what people come here for.
  const [tab, setTab] = useState<StoreTab>(native ? "mv3" : "native");
  const [catalogue, setCatalogue] = useState<CatalogueApp[] | null>(null);
  const [switches, setSwitches] = useState<Switches>(() => readSwitches(readLocal(SWITCHES_KEY)));
  const [extensions, setExtensions] = useState<ExtensionRecord[]>(() =>
    native ? [] : readWebRegistry(readLocal(WEB_REGISTRY_KEY)),
  );
  const [folder, setFolder] = useState("");
  const [notice, setNotice] = useState("");
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    void cloudRequest("/api/trust/orvan", { signal: AbortSignal.timeout(CATALOGUE_TIMEOUT_MS) })
      .then((a) => {
        const apps = a.ok ? readCatalogue(a.body) : null;
        if (live && apps) setCatalogue(apps);
      })
      .catch(() => undefined);
    if (native) {
      void listMv3Extensions().then((list) => {
        if (live) setExtensions(list.flatMap((e) => toRecord(e) ?? []));
      });
    }
    return () => {
      live = false;
    };
  }, [native]);

  const toggle = (id: keyof Switches) => {
    const next = { ...switches, [id]: !switches[id] };
    setSwitches(next);
    writeLocal(SWITCHES_KEY, next);
  };

  const openApp = (app: CatalogueApp) => {
    const how = appOpening(app.url, switches);
    if (how.via === "ghost") browser.navigateInGhost(app.url);
    else browser.openInNewTab(app.url, how.title);
  };

  const store = (list: ExtensionRecord[]) => {
    setExtensions(list);
    writeLocal(WEB_REGISTRY_KEY, list);
  };

  const loadFolder = async () => {
    setBusy(true);
    const r = await loadMv3Extension(folder.trim());
    setBusy(false);
    const record = r.ok ? toRecord(r.extension) : null;
    if (!r.ok || !record) {
      setNotice((!r.ok && r.error) || "Could not load unpacked extension.");
      return;
    }
    setExtensions((list) => putFirst(list, record, (a, b) => a.id === b.id));
    setNotice(loadedNotice(record));
  };

  const uploadManifest = async (files: FileList | null) => {
    const list = files ? Array.from(files) : [];
    const file = pickManifest(list);
    if (!file) return;
    let text: string;
    try {
      text = file.size <= MAX_MANIFEST_BYTES ? await file.text() : "";
    } catch {
      text = "";
    }
    const r = recordFromManifest(text, file.name, file.webkitRelativePath ?? "", Date.now());
    if (r.ok) store(putFirst(extensions, r.record, (a, b) => a.name === b.name));
    setNotice(r.notice);
  };

  const remove = async (e: ExtensionRecord) => {
    if (native) await removeMv3Extension(e.id);
    store(extensions.filter((x) => x.id !== e.id));
  };

  const tabs: [StoreTab, string][] = [
    ["catalogue", "Tovren Apps"],
    ["native", "Native Extensions (6)"],
    ["mv3", "Chrome MV3 Loader"],
    ["trust", "Orvan Trust Audit"],
  ];

  return (
    <div className="space-y-3" data-testid="appstore-dialog">
      <div className="flex flex-wrap gap-1" role="tablist">
        {tabs.map(([id, label]) => (
          <button
            key={id}
            role="tab"
            aria-selected={tab === id}
            className={
              "rounded-lg px-3 py-1 text-sm " + (tab === id ? "bg-emerald-600" : "bg-white/10")
            }
            onClick={() => setTab(id)}
          >
            {label}
          </button>
        ))}
      </div>
      {notice && (
        <div role="status" className="text-sm" data-testid="appstore-notice">
          {notice}
        </div>
      )}

      {tab === "catalogue" && (
        <div className="grid grid-cols-1 gap-2 sm:grid-cols-2">
          {!catalogue && (
            <div className="text-xs opacity-70">The Tovren app catalogue is not reachable now.</div>
          )}
          {catalogue?.map((app) => (
            <button key={app.id} className={card + " text-left"} onClick={() => openApp(app)}>
              <div className="font-semibold">{app.name}</div>
              <div className="text-xs opacity-70">{app.description}</div>
            </button>
          ))}
        </div>
      )}

      {tab === "native" && (
        <ul className="space-y-2">
          {NATIVE_EXTENSIONS.map((x) => (
            <li key={x.id} className={card + " flex items-center justify-between gap-3"}>
              <div>
                <div className="font-semibold">{x.name}</div>
                <div className="text-xs opacity-70">{x.description}</div>
              </div>
              <label className="flex items-center gap-1 text-xs">
                <input
                  type="checkbox"
                  role="switch"
                  aria-label={x.name}
                  checked={switches[x.id]}
                  onChange={() => toggle(x.id)}
                />
                {switches[x.id] ? "On" : "Off"}
              </label>
            </li>
          ))}
        </ul>
      )}

      {tab === "mv3" && (
        <div className="space-y-3">
          <div className={card}>
            {native ? (
              <>
                <div className="text-sm font-semibold">Load an unpacked extension folder</div>
                <form
                  className="flex gap-2"
                  onSubmit={(e) => {
                    e.preventDefault();
                    if (!busy && folder.trim()) void loadFolder();
                  }}
                >
                  <input
                    className={input}
                    placeholder="/home/you/extensions/my-extension"
                    aria-label="Extension folder"
                    autoFocus
                    value={folder}
                    onChange={(e) => setFolder(e.target.value)}
                  />
                  <button className={button} type="submit" disabled={busy || !folder.trim()}>
                    Load Unpacked
                  </button>
                </form>
              </>
            ) : (
              <>
                <div className="text-sm font-semibold">Upload an unpacked extension</div>
                <input
                  type="file"
                  aria-label="Extension folder or manifest.json"
                  data-testid="manifest-upload"
                  // Folder choice where the engine offers it; a single manifest.json also works.
                  {...{ webkitdirectory: "" }}
                  multiple
                  onChange={(e) => {
                    void uploadManifest(e.target.files);
                    e.target.value = "";
                  }}
                />
              </>
            )}
          </div>
          <ul className="space-y-2" data-testid="mv3-list">
            {extensions.map((e) => (
              <li key={e.id} className={card} data-testid="mv3-entry">
                <div className="flex items-center justify-between gap-2">
                  <div>
                    <div className="font-semibold">
                      {e.name} <span className="text-xs opacity-70">v{e.version}</span>
                    </div>
                    <div className="text-xs opacity-70">{e.description}</div>
                  </div>
                  <button
                    className="rounded bg-red-800 px-2 py-1 text-xs"
                    onClick={() => void remove(e)}
                  >
                    Remove
                  </button>
                </div>
                <div className="break-all text-[10px] opacity-60">
                  MV{e.manifestVersion} • {e.folderPath} •{" "}
                  {e.matchPatterns.join(", ") || "no content scripts"}
                </div>
              </li>
            ))}
          </ul>
        </div>
      )}

      {tab === "trust" && (
        <div className={card}>
          <div className="text-sm font-semibold">Permissions audited</div>
          {extensions.length === 0 && (
            <div className="text-xs opacity-70">No extensions loaded.</div>
          )}
          <ul className="text-xs">
            {extensions.map((e) => (
              <li key={e.id}>
                {e.name}: {e.permissions.length > 0 ? e.permissions.join(", ") : "no permissions"}
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}
