// The attention wallet: the running ledger, its shares and the winning sponsor.
import { useSyncExternalStore } from "react";
import { SPONSORS, vickreyClearing } from "./ledger";
import type { LedgerStore } from "./ledgerStore";

export function WalletDialog({
  store,
  onInspect,
}: {
  store: LedgerStore;
  onInspect: (url: string) => void;
}) {
  const ledger = useSyncExternalStore(store.subscribe, store.getSnapshot);
  const clearing = vickreyClearing();
  const patron = SPONSORS.find((s) => s.maisonName === clearing.winner)!;
  const minutes = Math.floor(ledger.verifiedAttentionSeconds / 60);
  const seconds = ledger.verifiedAttentionSeconds % 60;
  const eur = (v: number) => "€" + v.toFixed(5);
  return (
    <div className="flex flex-col gap-4" data-testid="attention-wallet">
      <div className="flex flex-wrap gap-2 text-[10px] font-bold tracking-wider">
        <span className="rounded-full border px-2 py-0.5">
          LE DIDUZER • ZERO-COOKIE VICKREY PATRONAGE
        </span>
        <span className="rounded-full border px-2 py-0.5">
          80% CITIZEN / 10% CREATOR / 5% TRUST / 5% KEELSTONE
        </span>
      </div>
      <section className="rounded-xl border bg-card p-4">
        <p className="text-sm font-semibold opacity-80">Your 80% Citizen Attention Vault</p>
        <p className="text-3xl font-black" data-testid="citizen-share">
          {eur(ledger.citizen80PctEur)}
        </p>
        <p className="text-xs opacity-75">
          {"zk-Temps Active Focus: " +
            minutes +
            "m " +
            seconds +
            "s • Clearing Rate: €" +
            ledger.vickreyClearingRateEurPerHour.toFixed(2) +
            "/hr"}
        </p>
      </section>
      <dl className="grid grid-cols-[1fr_auto] gap-x-4 gap-y-1 text-sm">
        <dt>Gross Cleared: </dt>
        <dd className="font-mono">{eur(ledger.grossClearedEur)}</dd>
        <dt>Citizen 80%</dt>
        <dd className="font-mono">{eur(ledger.citizen80PctEur)}</dd>
        <dt>Creator 10%</dt>
        <dd className="font-mono">{eur(ledger.creator10PctEur)}</dd>
        <dt>Legal Trust 5%</dt>
        <dd className="font-mono">{eur(ledger.legalTrust5PctEur)}</dd>
        <dt>Patent Box</dt>
        <dd className="font-mono">{"400bps: " + eur(ledger.platformPatentBox400BpsEur)}</dd>
        <dt>Brand</dt>
        <dd className="font-mono">{"100bps: " + eur(ledger.platformBrand100BpsEur)}</dd>
      </dl>
      <section className="rounded-xl border p-4">
        <p className="text-xs font-bold uppercase opacity-70">Active Vickrey Patron Colophon</p>
        <p className="text-lg font-bold">{patron.maisonName}</p>
        <p className="text-sm">{patron.headline}</p>
        <p className="text-xs opacity-70">{patron.colophonNote}</p>
        <button
          type="button"
          onClick={() => onInspect(patron.destinationUrl)}
          className="mt-2 rounded-lg bg-primary px-3 py-1.5 text-sm font-bold text-background"
        >
          Inspect Reference in Air-Gap Ghost
        </button>
      </section>
    </div>
  );
}
