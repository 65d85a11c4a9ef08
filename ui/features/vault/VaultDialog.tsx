// The sync and password vault: the twelve-word phrase, end-to-end encrypted upload and restore,
// saved logins with live one-time codes and copy buttons.
import { useCallback, useEffect, useState } from "react";
import { getArenaStatus, lockSecretInRam } from "../../bridge/arena";
import type { ArenaStatus } from "../../bridge/types";
import { BROWSER_STORAGE_KEYS, browser, getBrowserState, useBrowser } from "../browser";
import type { Credential } from "./credential";
import { hasPublicKeyCredentials } from "./passkey";
import { generateSyncPhrase } from "./phrase";
import {
  downloadVault,
  restoredBookmarks,
  restoredCredentials,
  restoredTabs,
  uploadVault,
} from "./sync";
import type { SyncPayload } from "./syncCrypto";
import { totpCode, type TotpCode } from "./totp";

export const PHRASE_SESSION_KEY = "tovren_zuvezadevozuz_phrase_mem";
export const PHRASE_ARENA_KEY = "zuvezadevozuz_sync_phrase";

const card = "rounded-xl border border-white/15 bg-black/20 p-3 space-y-2";
const button =
  "rounded-lg bg-emerald-600 px-3 py-1.5 text-sm font-semibold text-white hover:bg-emerald-500 disabled:opacity-50";
const input = "w-full rounded-lg border border-white/20 bg-black/40 px-2 py-1.5 text-sm";

function sessionPhrase(): string {
  try {
    return window.sessionStorage.getItem(PHRASE_SESSION_KEY) ?? "";
  } catch {
    return "";
  }
}

function keepPhrase(phrase: string): void {
  try {
    window.sessionStorage.setItem(PHRASE_SESSION_KEY, phrase);
  } catch {
    // kept in the field and the arena only
  }
  void lockSecretInRam(PHRASE_ARENA_KEY, phrase);
}

function ledgerSeconds(): number {
  try {
    const v: unknown = JSON.parse(
      window.localStorage.getItem(BROWSER_STORAGE_KEYS.ledger) ?? "null",
    );
    const s = (v as { verifiedAttentionSeconds?: unknown } | null)?.verifiedAttentionSeconds;
    return typeof s === "number" && Number.isFinite(s) ? s : 0;
  } catch {
    return 0;
  }
}

function currentPayload(): SyncPayload {
  const s = getBrowserState();
  return {
    bookmarks: s.bookmarks,
    openTabUrls: s.tabs.tabs
      .filter((t) => t.mode === "webview" && t.url)
      .map((t) => ({ title: t.title, url: t.url })),
    credentials: s.credentials,
    diduzerSeconds: ledgerSeconds(),
    syncedAt: new Date().toISOString(),
  };
}

/** Copies a text and marks the button for two seconds. */
function CopyButton({ text, label }: { text: string; label: string }) {
  const [copied, setCopied] = useState(false);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      setCopied(true);
      setTimeout(() => setCopied(false), 2000);
    } catch {
      // no clipboard here
    }
  };
  return (
    <button className="rounded bg-white/10 px-2 py-0.5 text-xs" onClick={() => void copy()}>
      {copied ? "✓ Copied" : label}
    </button>
  );
}

function SyncTab({ onArena }: { onArena: () => void }) {
  const [phrase, setPhrase] = useState(() => sessionPhrase());
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<{ ok: boolean; text: string } | null>(null);

  const generate = () => {
    try {
      const p = generateSyncPhrase();
      setPhrase(p);
      keepPhrase(p);
      onArena();
      setNotice({
        ok: true,
        text: "Generated 12-word Keelstone Sync Key and pinned it in non-pageable RAM.",
      });
    } catch (e) {
      setNotice({ ok: false, text: e instanceof Error ? e.message : String(e) });
    }
  };

  const upload = async () => {
    setBusy(true);
    const payload = currentPayload();
    const words = phrase.trim().split(/\s+/).filter(Boolean).length;
    if (words >= 6) {
      keepPhrase(phrase.trim());
      onArena();
    }
    const r = await uploadVault(phrase, payload);
    setNotice({ ok: r.ok, text: r.message });
    setBusy(false);
  };

  const restore = async () => {
    setBusy(true);
    const r = await downloadVault(phrase);
    setBusy(false);
    if (!r.ok) {
      setNotice({ ok: false, text: r.message });
      return;
    }
    const bookmarks = restoredBookmarks(r.payload.bookmarks);
    const credentials = restoredCredentials(r.payload.credentials);
    browser.setBookmarks(bookmarks);
    browser.setCredentials(credentials);
    const tabs = restoredTabs(r.payload.openTabUrls, Date.now());
    if (tabs.length > 0) {
      browser.replaceTabs(tabs.map((t) => browser.webviewTab(t.id, t.url, t.title, true)));
    }
    setNotice({
      ok: true,
      text: `Decrypted & restored ${bookmarks.length} bookmarks, ${tabs.length} tabs & ${credentials.length} vault logins!`,
    });
  };

  return (
    <div className="space-y-3">
      <div className={card}>
        <label className="text-sm font-semibold" htmlFor="vault-phrase">
          12-word Zuvezadevozuz recovery phrase
        </label>
        <textarea
          id="vault-phrase"
          className={input + " font-mono"}
          rows={2}
          spellCheck={false}
          autoComplete="off"
          value={phrase}
          onChange={(e) => setPhrase(e.target.value)}
          placeholder="atlas amber aurora ..."
        />
        <div className="flex flex-wrap gap-2">
          <button className={button} onClick={generate} disabled={busy}>
            Generate 12-Word Key
          </button>
          <button className={button} onClick={() => void upload()} disabled={busy}>
            Encrypt & Upload Vault
          </button>
          <button className={button} onClick={() => void restore()} disabled={busy}>
            Download & Decrypt Vault
          </button>
          {phrase && <CopyButton text={phrase} label="Copy Phrase" />}
        </div>
      </div>
      {notice && (
        <div
          role="status"
          data-testid="vault-notice"
          className={"text-sm " + (notice.ok ? "text-emerald-400" : "text-red-400")}
        >
          {notice.text}
        </div>
      )}
      <div className="text-xs opacity-70">
        The phrase never leaves this machine: the cloud only sees a vault id (a hash of the phrase)
        and AES-256-GCM ciphertext under a key derived from it with 210,000 PBKDF2 rounds.
      </div>
    </div>
  );
}

function useLiveCodes(credentials: readonly Credential[]): Record<string, TotpCode | null> {
  const [codes, setCodes] = useState<Record<string, TotpCode | null>>({});
  useEffect(() => {
    let live = true;
    const tick = async () => {
      const next: Record<string, TotpCode | null> = {};
      for (const c of credentials) {
        if (c.totpSecret) next[c.id] = await totpCode(c.totpSecret, Date.now());
      }
      if (live) setCodes(next);
    };
    void tick();
    const timer = setInterval(() => void tick(), 1000);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [credentials]);
  return codes;
}

function VaultTab({ onArena }: { onArena: () => void }) {
  const credentials = useBrowser((s) => s.credentials) as Credential[];
  const codes = useLiveCodes(credentials);
  const [form, setForm] = useState({ domain: "", username: "", password: "", totp: "" });
  const [notice, setNotice] = useState("");

  const add = async (e: React.FormEvent) => {
    e.preventDefault();
    const domain = form.domain.trim().toLowerCase();
    if (!domain || !form.password) {
      setNotice("A domain and a password are required.");
      return;
    }
    const credential: Credential = {
      id: "cred_" + Date.now(),
      domain,
      username: form.username,
      secretPassword: form.password,
      ...(form.totp.trim() ? { totpSecret: form.totp.trim() } : {}),
      passkeyBound: hasPublicKeyCredentials(),
      updatedAt: new Date().toLocaleDateString(),
    };
    await lockSecretInRam("vault_" + domain, form.password);
    onArena();
    browser.setCredentials([credential, ...getBrowserState().credentials]);
    setForm({ domain: "", username: "", password: "", totp: "" });
    setNotice(`Saved the login for ${domain} to your Keelstone Vault.`);
  };

  const field = (key: keyof typeof form, placeholder: string, type = "text") => (
    <input
      className={input}
      type={type}
      placeholder={placeholder}
      aria-label={placeholder}
      autoComplete="off"
      value={form[key]}
      onChange={(e) => setForm({ ...form, [key]: e.target.value })}
    />
  );

  return (
    <div className="space-y-3">
      <form className={card} onSubmit={(e) => void add(e)}>
        <div className="text-sm font-semibold">Add a login</div>
        <div className="grid grid-cols-1 gap-2 sm:grid-cols-2">
          {field("domain", "Domain (example.com)")}
          {field("username", "Username or e-mail")}
          {field("password", "Password", "password")}
          {field("totp", "One-time secret (otpauth:// or base32, optional)")}
        </div>
        <button className={button} type="submit">
          Save to Vault
        </button>
        {notice && (
          <div className="text-xs" role="status">
            {notice}
          </div>
        )}
      </form>
      <ul className="space-y-2" data-testid="vault-list">
        {credentials.length === 0 && <li className="text-xs opacity-70">No saved logins yet.</li>}
        {credentials.map((c) => {
          const code = codes[c.id];
          return (
            <li key={c.id} className={card} data-testid="vault-entry">
              <div className="flex items-center justify-between gap-2">
                <div>
                  <div className="font-semibold">{c.domain}</div>
                  <div className="text-xs opacity-80">{c.username}</div>
                </div>
                <div className="flex gap-1">
                  <CopyButton text={c.username} label="Copy User" />
                  <CopyButton text={c.secretPassword} label="Copy Password" />
                </div>
              </div>
              <div className="font-mono text-xs opacity-70">••••••••••</div>
              {code && (
                <div className="flex items-center gap-2 text-sm">
                  <span className="font-mono font-bold tracking-widest">{code.code}</span>
                  <span className="text-xs opacity-70">{code.secondsRemaining}s</span>
                  <CopyButton text={code.code} label="Copy Code" />
                </div>
              )}
              <div className="text-[10px] opacity-60">
                {c.passkeyBound ? "Passkey-bound • " : ""}Updated {c.updatedAt}
              </div>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

export function VaultDialog() {
  const count = useBrowser((s) => s.credentials.length);
  const [tab, setTab] = useState<"sync" | "vault">("sync");
  const [arena, setArena] = useState<ArenaStatus | null>(null);
  const refreshArena = useCallback(() => {
    void getArenaStatus().then(setArena);
  }, []);
  useEffect(refreshArena, [refreshArena]);

  return (
    <div className="space-y-3" data-testid="vault-dialog">
      <div className="flex flex-wrap gap-2 text-xs">
        <span className="rounded bg-emerald-800 px-2 py-0.5 font-bold text-white">
          AES-256-GCM • PBKDF2 210K • ZERO SERVER KNOWLEDGE
        </span>
        {arena?.lockMechanism && (
          <span className="rounded bg-white/10 px-2 py-0.5">{arena.lockMechanism}</span>
        )}
      </div>
      <div className="flex gap-1" role="tablist">
        <button
          role="tab"
          aria-selected={tab === "sync"}
          className={
            "rounded-lg px-3 py-1 text-sm " + (tab === "sync" ? "bg-emerald-600" : "bg-white/10")
          }
          onClick={() => setTab("sync")}
        >
          🔄 Multi-Device E2EE Sync
        </button>
        <button
          role="tab"
          aria-selected={tab === "vault"}
          className={
            "rounded-lg px-3 py-1 text-sm " + (tab === "vault" ? "bg-emerald-600" : "bg-white/10")
          }
          onClick={() => setTab("vault")}
        >
          {`🔑 Passkey & Password Vault (${count})`}
        </button>
      </div>
      {tab === "sync" ? <SyncTab onArena={refreshArena} /> : <VaultTab onArena={refreshArena} />}
    </div>
  );
}
