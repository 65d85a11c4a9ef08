// The attention ledger: a running, simulated record of verified attention, cleared at the
// second-price (Vickrey) rate of the fixed sponsors and split into its shares.
import { normalizeAddress } from "../../lib/address";

export interface Sponsor {
  maisonName: string;
  category: string;
  headline: string;
  colophonNote: string;
  destinationUrl: string;
  maxBidEurPerHour: number;
}

export interface AttentionLedger {
  verifiedAttentionSeconds: number;
  vickreyClearingRateEurPerHour: number;
  grossClearedEur: number;
  citizen80PctEur: number;
  creator10PctEur: number;
  legalTrust5PctEur: number;
  platformPatentBox400BpsEur: number;
  platformBrand100BpsEur: number;
  publisherCreditsByDomain: Record<string, number>;
}

export const LEDGER_STORAGE_KEY = "tovren_diduzer_ledger_v31";
export const LEDGER_TICK_MS = 5000;
const TICK_SECONDS = LEDGER_TICK_MS / 1000;
/** Stands for "no page": ticks on it earn no publisher credit. */
export const PLACEHOLDER_HOST = "tovren.localhost";

const COLOPHON = "Contextual Le Diduzer Patronage • Zero Cookies • Vickrey Cleared";

export const SPONSORS: readonly Sponsor[] = [
  {
    maisonName: "Atelier Chronométrie Genève",
    category: "Horology",
    headline: "Hand-finished movements, regulated in the Vallée de Joux.",
    colophonNote: COLOPHON,
    destinationUrl: "https://en.wikipedia.org/wiki/Vall%C3%A9e_de_Joux",
    maxBidEurPerHour: 1.85,
  },
  {
    maisonName: "Tenuta Sovrana Bolgheri",
    category: "Wine",
    headline: "Coastal Tuscan reds from a single estate.",
    colophonNote: COLOPHON,
    destinationUrl: "https://en.wikipedia.org/wiki/Bolgheri",
    maxBidEurPerHour: 1.6,
  },
  {
    maisonName: "Klangwerk 96kHz Studio",
    category: "Audio",
    headline: "High-resolution mastering for independent artists.",
    colophonNote: COLOPHON,
    destinationUrl: "https://en.wikipedia.org/wiki/Audio_mastering",
    maxBidEurPerHour: 1.48,
  },
];

const round = (x: number, places: number) => Math.round(x * 10 ** places) / 10 ** places;

export interface Clearing {
  winner: string;
  rate: number;
}

/**
 * Second-price clearing: the highest bid wins and pays the next bid plus one cent (0.85 × its own
 * bid when it bids alone), never more than its own bid; the rate is rounded to 4 decimals.
 */
export function vickreyClearing(
  sponsors: readonly Pick<Sponsor, "maisonName" | "maxBidEurPerHour">[] = SPONSORS,
): Clearing {
  const sorted = [...sponsors].sort((a, b) => b.maxBidEurPerHour - a.maxBidEurPerHour);
  const winner = sorted[0];
  if (!winner) throw new Error("No sponsors to clear.");
  const second = sorted[1]?.maxBidEurPerHour ?? 0.85 * winner.maxBidEurPerHour;
  return {
    winner: winner.maisonName,
    rate: round(Math.min(winner.maxBidEurPerHour, second + 0.01), 4),
  };
}

export function emptyLedger(): AttentionLedger {
  return {
    verifiedAttentionSeconds: 0,
    vickreyClearingRateEurPerHour: vickreyClearing().rate,
    grossClearedEur: 0,
    citizen80PctEur: 0,
    creator10PctEur: 0,
    legalTrust5PctEur: 0,
    platformPatentBox400BpsEur: 0,
    platformBrand100BpsEur: 0,
    publisherCreditsByDomain: {},
  };
}

/** A stored (possibly partial or foreign) ledger merged over the empty one. */
export function mergeLedger(stored: unknown): AttentionLedger {
  const ledger = emptyLedger();
  if (!stored || typeof stored !== "object") return ledger;
  const record = stored as Record<string, unknown>;
  for (const key of Object.keys(ledger) as (keyof AttentionLedger)[]) {
    const value = record[key];
    if (key === "publisherCreditsByDomain") {
      if (value && typeof value === "object" && !Array.isArray(value)) {
        for (const [host, credit] of Object.entries(value as Record<string, unknown>)) {
          if (typeof credit === "number" && Number.isFinite(credit)) {
            ledger.publisherCreditsByDomain[host] = credit;
          }
        }
      }
    } else if (typeof value === "number" && Number.isFinite(value)) {
      ledger[key] = value;
    }
  }
  return ledger;
}

/** The host a tick credits: the active page's host name, or the placeholder for none. */
export function ledgerHost(activeUrl: string): string {
  if (!activeUrl) return PLACEHOLDER_HOST;
  try {
    return new URL(normalizeAddress(activeUrl.trim())).hostname || PLACEHOLDER_HOST;
  } catch {
    return PLACEHOLDER_HOST;
  }
}

/** The ledger after one 5-second tick of visible attention on `activeUrl` ("" for none). */
export function ledgerTick(
  ledger: Partial<AttentionLedger> | null,
  activeUrl: string,
): AttentionLedger {
  const previous = mergeLedger(ledger);
  const rate = vickreyClearing().rate;
  const host = ledgerHost(activeUrl);
  const increment = (rate / 3600) * TICK_SECONDS;
  const gross = previous.grossClearedEur + increment;
  const credits = { ...previous.publisherCreditsByDomain };
  if (host !== PLACEHOLDER_HOST) credits[host] = round((credits[host] ?? 0) + 0.1 * increment, 6);
  return {
    verifiedAttentionSeconds: previous.verifiedAttentionSeconds + TICK_SECONDS,
    vickreyClearingRateEurPerHour: rate,
    grossClearedEur: round(gross, 6),
    citizen80PctEur: round(0.8 * gross, 6),
    creator10PctEur: round(0.1 * gross, 6),
    legalTrust5PctEur: round(0.05 * gross, 6),
    platformPatentBox400BpsEur: round(0.04 * gross, 6),
    platformBrand100BpsEur: round(0.01 * gross, 6),
    publisherCreditsByDomain: credits,
  };
}
