// "/admin": the owner's private vault. The dossier is shown only after the cloud administration
// service accepts the owner's passkey; the page itself verifies and stores nothing but the
// session token the service returns.
import { useEffect, useMemo, useState, useSyncExternalStore, type FormEvent } from "react";
import { cloudOrigin } from "../../bridge/cloud";
import { isNativeShell } from "../../bridge/native";
import type { Dossier, SafetyEvent } from "./model";
import { VaultStore } from "./vaultStore";

// Inside the desktop program the service is the cloud origin; the web edition is served by it.
function adminOrigin(): string {
  return isNativeShell() ? cloudOrigin : window.location.origin;
}

const TABS = [
  { id: "secrets", label: "The Cooked Secrets (#1 & #2)" },
  { id: "layers", label: "4-Layer Defense Matrix" },
  { id: "fleet", label: "Ecosystem Fleet" },
  { id: "safety", label: "" },
  { id: "ip", label: "Intellectual Property" },
] as const;
type TabId = (typeof TABS)[number]["id"];

export function AdminPage() {
  const store = useMemo(
    () =>
      new VaultStore({
        origin: adminOrigin(),
        fetch: (input, init) => window.fetch(input, init),
        storage: window.sessionStorage,
      }),
    [],
  );
  const state = useSyncExternalStore(store.subscribe, store.getSnapshot);
  useEffect(() => {
    void store.verify();
  }, [store]);

  if (state.phase === "verifying") {
    return (
      <section className="flex flex-1 items-center justify-center p-8 font-mono text-sm opacity-80">
        Verifying Owner Cryptographic Clearance...
      </section>
    );
  }
  if (state.phase === "locked" || !state.dossier) {
    return <LockForm store={store} submitting={state.submitting} error={state.error} />;
  }
  return <Vault store={store} dossier={state.dossier} events={state.events} />;
}

function LockForm({
  store,
  submitting,
  error,
}: {
  store: VaultStore;
  submitting: boolean;
  error: string | null;
}) {
  const [passkey, setPasskey] = useState("");
  const [visible, setVisible] = useState(false);
  const onSubmit = async (e: FormEvent) => {
    e.preventDefault();
    if (!passkey.trim()) return;
    await store.submit(passkey);
    if (store.getSnapshot().phase === "open") setPasskey("");
  };
  return (
    <section className="flex flex-1 items-center justify-center p-6">
      <form
        onSubmit={onSubmit}
        data-testid="admin-lock-form"
        className="flex w-full max-w-md flex-col gap-4 rounded-2xl border bg-card p-8 shadow-xl"
      >
        <span className="self-start rounded-full border border-red-500/50 px-3 py-1 text-[11px] font-bold tracking-widest text-red-500">
          RESTRICTED • OWNER CLEARANCE ONLY
        </span>
        <h1 className="text-2xl font-black tracking-tight">TOVREN PRIVATE ADMIN VAULT</h1>
        <p className="text-sm opacity-75">
          Server-gated cryptographic enclave. Zero classified documentation is transmitted prior to
          Owner Master Key verification.
        </p>
        <label className="flex flex-col gap-1 text-sm font-semibold">
          Owner Master Passkey
          <span className="flex gap-2">
            <input
              type={visible ? "text" : "password"}
              value={passkey}
              onChange={(e) => setPasskey(e.target.value)}
              placeholder="Enter private owner passkey..."
              autoComplete="current-password"
              className="flex-1 rounded-lg border bg-background px-3 py-2 font-mono font-normal"
            />
            <button
              type="button"
              onClick={() => setVisible((v) => !v)}
              aria-label={visible ? "Hide passkey" : "Show passkey"}
              className="rounded-lg border px-3 text-xs"
            >
              {visible ? "Hide" : "Show"}
            </button>
          </span>
        </label>
        {error && (
          <p role="alert" className="text-sm font-semibold text-red-500">
            {error}
          </p>
        )}
        <button
          type="submit"
          disabled={submitting}
          className="rounded-lg bg-primary px-4 py-2 font-bold text-background disabled:opacity-50"
        >
          {submitting ? "Verifying..." : "Unlock Vault"}
        </button>
        <p className="text-center text-[11px] opacity-60">
          Protected by HMAC-SHA256 HttpOnly Enclave • Brute-Force Lockout Active
        </p>
        <a href="/" className="text-center text-xs text-primary underline">
          Return to Tovren Browser
        </a>
      </form>
    </section>
  );
}

function Vault({
  store,
  dossier,
  events,
}: {
  store: VaultStore;
  dossier: Dossier;
  events: SafetyEvent[];
}) {
  const [tab, setTab] = useState<TabId>("secrets");
  return (
    <section
      className="mx-auto flex w-full max-w-6xl flex-1 flex-col gap-4 p-6"
      data-testid="admin-vault"
    >
      <header className="flex flex-wrap items-center justify-between gap-3">
        <h1 className="text-2xl font-black tracking-tight">TOVREN PRIVATE ADMIN VAULT</h1>
        <div className="flex gap-2">
          <a href="/" className="rounded-lg border px-3 py-2 text-sm">
            Return to Tovren Browser
          </a>
          <button
            type="button"
            onClick={() => void store.lock()}
            className="rounded-lg bg-red-600 px-3 py-2 text-sm font-bold text-white"
          >
            Lock Vault
          </button>
        </div>
      </header>
      <nav role="tablist" className="flex flex-wrap gap-2">
        {TABS.map((t) => (
          <button
            key={t.id}
            role="tab"
            type="button"
            aria-selected={tab === t.id}
            onClick={() => setTab(t.id)}
            className={`rounded-lg border px-3 py-1.5 text-sm ${tab === t.id ? "bg-primary font-bold text-background" : ""}`}
          >
            {t.id === "safety" ? `Tovren Kids Safety Log (${events.length})` : t.label}
          </button>
        ))}
      </nav>
      <div role="tabpanel" className="flex flex-col gap-3">
        {tab === "secrets" && <Secrets dossier={dossier} />}
        {tab === "layers" && <Layers dossier={dossier} />}
        {tab === "fleet" && <Fleet dossier={dossier} />}
        {tab === "safety" && <SafetyLog store={store} events={events} />}
        {tab === "ip" && <IntellectualPropertyTab dossier={dossier} />}
      </div>
    </section>
  );
}

const card = "rounded-xl border bg-card p-4";

function Secrets({ dossier }: { dossier: Dossier }) {
  return (
    <>
      <p className="rounded-lg border border-amber-500/50 p-3 text-sm font-semibold text-amber-600">
        Private Counter-Intelligence Reference — Never Displayed to Public Users
      </p>
      <div className="grid gap-3 md:grid-cols-2">
        {dossier.cookedSecrets.map((s, i) => (
          <article key={s.codename + i} className={card}>
            <div className="flex justify-between gap-2 text-xs font-bold uppercase opacity-70">
              <span>{s.codename}</span>
              <span>{s.status}</span>
            </div>
            <h2 className="mt-1 font-bold">{s.title}</h2>
            <p className="font-mono text-xs opacity-70">{s.codeRef}</p>
            <p className="mt-2 text-sm">{s.summary}</p>
          </article>
        ))}
      </div>
    </>
  );
}

function Layers({ dossier }: { dossier: Dossier }) {
  return (
    <div className="grid gap-3 md:grid-cols-2">
      {dossier.layers.map((l, i) => (
        <article key={l.id + i} className={card}>
          <div className="flex justify-between gap-2 text-xs font-bold uppercase">
            <span className="rounded border px-2">{l.badge}</span>
            <span className="opacity-70">{l.status}</span>
          </div>
          <h2 className="mt-2 font-bold">{l.title}</h2>
          <ul className="mt-2 flex flex-col gap-2 text-sm">
            {l.items.map((item, j) => (
              <li key={item.name + j}>
                <span className="font-semibold">{item.name}</span>{" "}
                <span className="font-mono text-xs opacity-70">{item.codeRef}</span>
                <p className="opacity-80">{item.detail}</p>
              </li>
            ))}
          </ul>
        </article>
      ))}
    </div>
  );
}

function Fleet({ dossier }: { dossier: Dossier }) {
  return (
    <div className="grid gap-3 md:grid-cols-2">
      {dossier.ecosystemApps.map((a, i) => (
        <article key={a.name + i} className={card}>
          <h2 className="font-bold">{a.name}</h2>
          <p className="font-mono text-xs">{"Path: " + a.location}</p>
          <p className="text-sm">{a.role}</p>
          <p className="font-mono text-xs opacity-80">{"Endpoint: " + a.liveUrl}</p>
        </article>
      ))}
    </div>
  );
}

function SafetyLog({ store, events }: { store: VaultStore; events: SafetyEvent[] }) {
  return (
    <>
      <div className="flex gap-2">
        <button
          type="button"
          className="rounded-lg border px-3 py-1.5 text-sm"
          onClick={() => void store.refreshLog()}
        >
          Refresh
        </button>
        <button
          type="button"
          className="rounded-lg border px-3 py-1.5 text-sm text-red-500"
          onClick={() => void store.clearLog()}
        >
          Clear Log
        </button>
      </div>
      {events.length === 0 ? (
        <p className="p-6 text-center text-sm opacity-70">
          Zero unsafe queries recorded in Owner Safety Vault
        </p>
      ) : (
        <ul className="flex flex-col gap-2">
          {events.map((e) => (
            <li key={e.id} className={card}>
              <div className="flex flex-wrap gap-2 text-xs font-bold">
                <span>{e.category.toUpperCase()}</span>
                <span className="opacity-70">{e.source.toUpperCase()}</span>
                <span className="opacity-70">{e.lang.toUpperCase()}</span>
              </div>
              <p className="mt-1 font-mono text-sm">{"\u201C" + e.rawInput + "\u201D"}</p>
              <p className="text-sm opacity-80">{e.reason}</p>
              <p className="text-xs opacity-60">{localTime(e.timestamp)}</p>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}

function localTime(timestamp: string): string {
  const date = new Date(timestamp);
  return Number.isNaN(date.getTime()) ? timestamp : date.toLocaleString();
}

function IntellectualPropertyTab({ dossier }: { dossier: Dossier }) {
  const ip = dossier.intellectualProperty;
  const a = ip.block0Anteriority;
  return (
    <div className="grid gap-3 md:grid-cols-2">
      <article className={card}>
        <h2 className="font-bold">{ip.entityPrincipal || "Marks"}</h2>
        <ul className="mt-2 list-disc pl-5 text-sm">
          {ip.marksPortfolio.map((m, i) => (
            <li key={m + i}>{m}</li>
          ))}
        </ul>
      </article>
      <article className={card}>
        <h2 className="font-bold">Block-0 Anteriority</h2>
        <dl className="mt-2 grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 font-mono text-xs">
          <dt>Sealed files</dt>
          <dd>{a.sealed_files_count}</dd>
          <dt>SHA-256 Merkle root</dt>
          <dd className="break-all">{a.sha256_merkle_root}</dd>
          <dt>BLAKE3 tree hash</dt>
          <dd className="break-all">{a.blake3_tree_hash}</dd>
          <dt>Signature</dt>
          <dd className="break-all">{a.signature_preview}</dd>
        </dl>
      </article>
      <article className={card}>
        <h2 className="font-bold">Deposit &amp; Tax</h2>
        <dl className="mt-2 grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-sm">
          <dt>Redaction</dt>
          <dd>{ip.uscoTxSummary.redaction_percentage}%</dd>
          <dt>Omitted pages</dt>
          <dd>{ip.uscoTxSummary.omitted_crown_jewel_pages}</dd>
          <dt>Casilla 00372</dt>
          <dd>€{ip.aeatPatentBox.summary_casilla_00372_eur}</dd>
          <dt>Taxable trademark (25%)</dt>
          <dd>€{ip.aeatPatentBox.summary_taxable_trademark_25pct_eur}</dd>
        </dl>
      </article>
      <article className={card}>
        <h2 className="font-bold">Docket</h2>
        <ul className="mt-2 flex flex-col gap-2 text-sm">
          {ip.docketMilestones.map((m, i) => (
            <li key={m.uid + i}>
              <span className="font-semibold">{m.jurisdiction}</span> {m.title}
              <p className="opacity-80">{m.actionRequired}</p>
              <p className="text-xs opacity-70">
                {m.dueDate} · {"+" + m.daysRemaining + " days"}
              </p>
            </li>
          ))}
        </ul>
      </article>
    </div>
  );
}
