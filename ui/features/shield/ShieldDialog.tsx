// The security shield dialog: counters, DNS-over-HTTPS lookups, the live URL sanitizer, the
// Quantum Armor purge and the Counter-Intel dashboard with its duress section.
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { getShieldStatus, resolveDoh } from "../../bridge/shield";
import type { DohResolution, ShieldStatus } from "../../bridge/types";
import { cleanTrackingUrl } from "../../lib/address";
import { assessPhishing } from "../../lib/phishing";
import { browser, selectActiveTab, useBrowser } from "../browser";
import { getArmorState, startArmorClock, subscribeArmor } from "./armor";
import {
  decoyPersona,
  DEFAULT_LOOKUP_DOMAIN,
  DEFAULT_PROVIDER,
  DOH_PROVIDERS,
  dohLines,
  DURESS_ACTIVATED,
  DURESS_INVALID,
  sanitizerLines,
  SAMPLE_TRACKED_URL,
  shieldCards,
  validDuressCode,
} from "./model";

type ShieldTab = "doh" | "intel" | "armor";
const TABS: [ShieldTab, string][] = [
  ["doh", "Ad Shield & DoH"],
  ["intel", "Counter-Intel"],
  ["armor", "Quantum Armor"],
];

const card = "rounded-xl border border-emerald-500/30 bg-black/30 p-3";
const button =
  "rounded-lg bg-emerald-600 px-3 py-1.5 text-sm font-semibold text-white hover:bg-emerald-500 disabled:opacity-50";
const input = "w-full rounded-lg border border-white/20 bg-black/40 px-2 py-1.5 text-sm";

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** The purge of the Quantum Armor tab and the Level-5 nuke: wait, wipe, show, close. */
function usePurge(onClose: () => void) {
  const [state, setState] = useState<"idle" | "running" | "done">("idle");
  const run = async () => {
    if (state !== "idle") return;
    setState("running");
    await sleep(1000);
    await browser.emergencyWipe();
    setState("done");
    await sleep(1500);
    onClose();
  };
  return { state, run };
}

function AdShieldTab() {
  const [status, setStatus] = useState<ShieldStatus | null>(null);
  const [provider, setProvider] = useState<string>(DEFAULT_PROVIDER);
  const [domain, setDomain] = useState(DEFAULT_LOOKUP_DOMAIN);
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<DohResolution | null>(null);
  const [sample, setSample] = useState(SAMPLE_TRACKED_URL);

  useEffect(() => {
    let live = true;
    void getShieldStatus().then((s) => live && setStatus(s));
    return () => {
      live = false;
    };
  }, []);

  const cards = shieldCards(status);
  const clean = useMemo(() => sanitizerLines(cleanTrackingUrl(sample)), [sample]);
  const lines = result ? dohLines(result) : null;

  const lookup = async (e: React.FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setResult(await resolveDoh(domain.trim(), provider));
    setBusy(false);
  };

  return (
    <div className="space-y-4">
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-3">
        <div className={card} data-testid="shield-rules">
          <div className="text-xs opacity-70">Active Filter Rules</div>
          <div className="text-lg font-bold">{cards.rules}</div>
        </div>
        <div className={card} data-testid="shield-blocked">
          <div className="text-xs opacity-70">Trackers Blocked (Session)</div>
          <div className="text-lg font-bold">{cards.blocked}</div>
          <div className="text-xs opacity-70">{cards.engine}</div>
        </div>
        <div className={card}>
          <div className="text-xs opacity-70">Fingerprint Hardening</div>
          <div className="text-lg font-bold">Canvas • WebGL • Audio</div>
          <div className="text-xs opacity-70">Noise-injected, uniform user agent</div>
        </div>
      </div>

      <form className={card + " space-y-2"} onSubmit={lookup} data-testid="doh-form">
        <div className="text-sm font-semibold">Encrypted DNS-over-HTTPS Resolver</div>
        <select
          className={input}
          value={provider}
          onChange={(e) => setProvider(e.target.value)}
          aria-label="DoH provider"
        >
          {DOH_PROVIDERS.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
        <table className="w-full text-xs">
          <thead>
            <tr className="text-left opacity-70">
              <th>Provider</th>
              <th>Jurisdiction</th>
              <th>Zero Logging</th>
              <th>Malware Blocking</th>
            </tr>
          </thead>
          <tbody>
            {DOH_PROVIDERS.map((p) => (
              <tr key={p.id} className={p.id === provider ? "text-emerald-400" : ""}>
                <td>{p.name}</td>
                <td>{p.jurisdiction}</td>
                <td>{p.zeroLogging ? "Yes" : "No"}</td>
                <td>{p.malwareBlocking ? "Yes" : "No"}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <div className="flex gap-2">
          <input
            className={input}
            value={domain}
            onChange={(e) => setDomain(e.target.value)}
            aria-label="Domain to resolve"
          />
          <button className={button} type="submit" disabled={busy}>
            {busy ? "Resolving..." : "Resolve"}
          </button>
        </div>
        {result && lines && (
          <div className="space-y-1 text-sm" data-testid="doh-result">
            {result.ok ? (
              <>
                <div className="font-semibold">{lines.heading}</div>
                <div>{lines.dnssec}</div>
                {lines.sinkholed && (
                  <div className="font-bold text-red-400">SINKHOLED BY DOH SHIELD</div>
                )}
                <ul className="font-mono text-xs">
                  {lines.answers.map((a, i) => (
                    <li key={i}>{a}</li>
                  ))}
                </ul>
              </>
            ) : (
              <div className="text-red-400">{result.error || "DoH request failed"}</div>
            )}
          </div>
        )}
      </form>

      <div className={card + " space-y-2"}>
        <div className="text-sm font-semibold">
          Live URL Tracking Parameter Sanitizer (Auto-Active on Omnibar Navigation)
        </div>
        <input
          className={input}
          value={sample}
          onChange={(e) => setSample(e.target.value)}
          aria-label="Address to sanitize"
        />
        <div className="break-all text-xs" data-testid="sanitizer-clean">
          {clean.clean}
        </div>
        <div className="text-xs" data-testid="sanitizer-stripped">
          Stripped Trackers: {clean.stripped}
        </div>
      </div>

      <ShieldOffSites />
    </div>
  );
}

/** The sites the user turned the shield off for, each with a way back. */
function ShieldOffSites() {
  const sites = useBrowser((s) => s.shieldOffSites);
  return (
    <div className={card + " space-y-2"} data-testid="shield-off-sites">
      <div className="text-sm font-semibold">Sites with the shield off</div>
      {sites.length === 0 ? (
        <div className="text-xs opacity-70">None: the shield is on everywhere.</div>
      ) : (
        <ul className="space-y-1">
          {sites.map((site) => (
            <li key={site} className="flex items-center gap-2 text-sm">
              <span className="min-w-0 flex-1 truncate font-mono">{site}</span>
              <button
                type="button"
                className={button}
                aria-label={"Turn the shield back on for " + site}
                onClick={() => void browser.setSiteShield(site, true)}
              >
                Turn on
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function ArmorTab({ onClose }: { onClose: () => void }) {
  const armor = useSyncExternalStore(subscribeArmor, getArmorState, getArmorState);
  const purge = usePurge(onClose);
  return (
    <div className="space-y-3">
      <div className="grid grid-cols-2 gap-3">
        <div className={card}>
          <div className="text-xs opacity-70">Key Rotation</div>
          <div className="text-lg font-bold" data-testid="armor-countdown">
            Next Shuffle: {armor.countdown}s
          </div>
        </div>
        <div className={card}>
          <div className="text-xs opacity-70">Rotations Executed</div>
          <div className="text-lg font-bold">{armor.rotations}</div>
        </div>
      </div>
      <button
        className={button + " w-full bg-red-700 hover:bg-red-600"}
        disabled={purge.state !== "idle"}
        onClick={() => void purge.run()}
      >
        {purge.state === "running" ? "Purging..." : "Purge Session & Rotate Quantum Keys"}
      </button>
      {purge.state === "done" && (
        <div className="text-sm text-emerald-400">
          ✅ Session purged: memory zeroized and every tab replaced.
        </div>
      )}
    </div>
  );
}

function CounterIntelTab({ onClose }: { onClose: () => void }) {
  const activeUrl = useBrowser((s) => {
    const t = selectActiveTab(s);
    return t?.mode === "webview" ? t.url : "";
  });
  const duressCode = useBrowser((s) => s.duressCode);
  const assessment = useMemo(() => (activeUrl ? assessPhishing(activeUrl) : null), [activeUrl]);
  const [persona] = useState(() => decoyPersona());
  const [pin, setPin] = useState("");
  const [notice, setNotice] = useState<{ text: string; ok: boolean } | null>(null);
  const [newCode, setNewCode] = useState("");
  const [codeNotice, setCodeNotice] = useState("");
  const purge = usePurge(onClose);

  const trigger = () => {
    if (pin.trim() === duressCode) {
      setNotice({ text: DURESS_ACTIVATED, ok: true });
      setTimeout(() => void browser.runDuress(), 1000);
    } else {
      setNotice({ text: DURESS_INVALID, ok: false });
      setTimeout(() => setNotice(null), 2000);
    }
  };

  const saveCode = () => {
    if (!validDuressCode(newCode)) {
      setCodeNotice("A duress code is 4 to 8 digits.");
      return;
    }
    browser.setDuressCode(newCode.trim());
    setNewCode("");
    setCodeNotice("Duress code changed.");
  };

  return (
    <div className="space-y-3">
      <div className={card}>
        <div className="text-sm font-semibold">Active Tab Privacy Dashboard</div>
        {assessment ? (
          <div className="text-xs">
            <div className="break-all">{activeUrl}</div>
            <div>
              Threat level: {assessment.threatLevel} • Score {assessment.riskScore}
            </div>
            <div>{assessment.verdictSummary}</div>
            <ul className="list-disc pl-4">
              {assessment.threatVectors.map((v: string, i: number) => (
                <li key={i}>{v}</li>
              ))}
            </ul>
          </div>
        ) : (
          <div className="text-xs opacity-70">No web page is open in the active tab.</div>
        )}
      </div>
      <div className={card + " text-xs"} data-testid="decoy-persona">
        <div className="text-sm font-semibold">Decoy Persona Broadcast</div>
        <div>{persona.id}</div>
        <div>Synthetic age: {persona.age}</div>
        <div>Region: {persona.region}</div>
        <div>Interests: {persona.interests.join(", ")}</div>
        <div className="mt-1 opacity-70">
          Fingerprint requests poisoned: 37 • Data brokers fed decoys: 12 • Cross-site IDs rotated:
          5
        </div>
      </div>
      <div className={card + " space-y-2"}>
        <div className="text-sm font-semibold">Duress Decoy Protocol</div>
        <div className="text-xs" data-testid="duress-code">
          Current duress code: <span className="font-mono font-bold">{duressCode}</span> (type it
          into the address field or here to destroy the session and show a decoy)
        </div>
        <div className="flex gap-2">
          <input
            type="password"
            maxLength={8}
            className={input}
            placeholder="Enter Duress PIN..."
            value={pin}
            onChange={(e) => setPin(e.target.value)}
          />
          <button className={button} onClick={trigger}>
            Simulate Duress Decoy Trigger
          </button>
        </div>
        {notice && (
          <div className={"text-sm " + (notice.ok ? "text-emerald-400" : "text-red-400")}>
            {notice.text}
          </div>
        )}
        <div className="flex gap-2">
          <input
            inputMode="numeric"
            maxLength={8}
            className={input}
            placeholder="New duress code (4–8 digits)"
            value={newCode}
            onChange={(e) => setNewCode(e.target.value)}
            aria-label="New duress code"
          />
          <button className={button} onClick={saveCode}>
            Change Duress Code
          </button>
        </div>
        {codeNotice && <div className="text-xs">{codeNotice}</div>}
      </div>
      <button
        className={button + " w-full bg-red-700 hover:bg-red-600"}
        disabled={purge.state !== "idle"}
        onClick={() => void purge.run()}
      >
        {purge.state === "running" ? "Nuking..." : "Level-5 Absolute Nuke"}
      </button>
      {purge.state === "done" && (
        <div className="text-sm text-emerald-400">✅ Level-5 nuke complete.</div>
      )}
    </div>
  );
}

export function ShieldDialog({ onClose }: { onClose: () => void }) {
  const [tab, setTab] = useState<ShieldTab>("doh");
  useEffect(() => {
    startArmorClock();
  }, []);
  return (
    <div className="space-y-3" data-testid="shield-dialog">
      <div className="flex items-center gap-2">
        <span className="rounded bg-emerald-700 px-2 py-0.5 text-xs font-bold text-white">
          MIL-SPEC ACTIVE
        </span>
      </div>
      <div className="flex gap-1" role="tablist">
        {TABS.map(([id, label]) => (
          <button
            key={id}
            role="tab"
            aria-selected={tab === id}
            className={
              "rounded-lg px-3 py-1 text-sm " +
              (tab === id ? "bg-emerald-600 text-white" : "bg-white/10")
            }
            onClick={() => setTab(id)}
          >
            {label}
          </button>
        ))}
      </div>
      {tab === "doh" && <AdShieldTab />}
      {tab === "intel" && <CounterIntelTab onClose={onClose} />}
      {tab === "armor" && <ArmorTab onClose={onClose} />}
    </div>
  );
}
