// The owner's vault as the cloud administration service describes it. The page shows only what
// it receives: every field is read defensively and missing ones become empty values.

export interface CookedSecret {
  codename: string;
  status: string;
  title: string;
  codeRef: string;
  summary: string;
}

export interface DefenseLayer {
  id: string;
  badge: string;
  title: string;
  status: string;
  items: { name: string; codeRef: string; detail: string }[];
}

export interface EcosystemApp {
  name: string;
  location: string;
  role: string;
  liveUrl: string;
}

export interface DocketMilestone {
  uid: string;
  jurisdiction: string;
  title: string;
  actionRequired: string;
  dueDate: string;
  daysRemaining: number;
}

export interface IntellectualProperty {
  entityPrincipal: string;
  marksPortfolio: string[];
  block0Anteriority: {
    sealed_files_count: number;
    sha256_merkle_root: string;
    blake3_tree_hash: string;
    signature_preview: string;
  };
  uscoTxSummary: { redaction_percentage: number; omitted_crown_jewel_pages: number };
  aeatPatentBox: { summary_casilla_00372_eur: number; summary_taxable_trademark_25pct_eur: number };
  docketMilestones: DocketMilestone[];
}

export interface Dossier {
  cookedSecrets: CookedSecret[];
  layers: DefenseLayer[];
  ecosystemApps: EcosystemApp[];
  intellectualProperty: IntellectualProperty;
}

export interface SafetyEvent {
  id: string;
  category: string;
  source: string;
  lang: string;
  rawInput: string;
  reason: string;
  timestamp: string;
}

export interface VaultAnswer {
  authenticated: boolean;
  sessionToken: string | null;
  dossier: Dossier | null;
  error: string | null;
}

type Rec = Record<string, unknown>;

const isRec = (v: unknown): v is Rec => typeof v === "object" && v !== null && !Array.isArray(v);
const rec = (v: unknown): Rec => (isRec(v) ? v : {});
const text = (v: unknown): string =>
  typeof v === "string" ? v : typeof v === "number" && Number.isFinite(v) ? String(v) : "";
const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const list = <T>(v: unknown, read: (item: Rec) => T): T[] =>
  Array.isArray(v) ? v.filter(isRec).map(read) : [];

export function readDossier(value: unknown): Dossier {
  const d = rec(value);
  const ip = rec(d.intellectualProperty ?? d.ip);
  const anteriority = rec(ip.block0Anteriority);
  const usco = rec(ip.uscoTxSummary);
  const aeat = rec(ip.aeatPatentBox);
  return {
    cookedSecrets: list(d.cookedSecrets, (s) => ({
      codename: text(s.codename),
      status: text(s.status),
      title: text(s.title),
      codeRef: text(s.codeRef),
      summary: text(s.summary),
    })),
    layers: list(d.layers, (l) => ({
      id: text(l.id),
      badge: text(l.badge),
      title: text(l.title),
      status: text(l.status),
      items: list(l.items, (i) => ({
        name: text(i.name),
        codeRef: text(i.codeRef),
        detail: text(i.detail),
      })),
    })),
    ecosystemApps: list(d.ecosystemApps, (a) => ({
      name: text(a.name),
      location: text(a.location),
      role: text(a.role),
      liveUrl: text(a.liveUrl),
    })),
    intellectualProperty: {
      entityPrincipal: text(ip.entityPrincipal),
      marksPortfolio: Array.isArray(ip.marksPortfolio) ? ip.marksPortfolio.map(text) : [],
      block0Anteriority: {
        sealed_files_count: num(anteriority.sealed_files_count),
        sha256_merkle_root: text(anteriority.sha256_merkle_root),
        blake3_tree_hash: text(anteriority.blake3_tree_hash),
        signature_preview: text(anteriority.signature_preview),
      },
      uscoTxSummary: {
        redaction_percentage: num(usco.redaction_percentage),
        omitted_crown_jewel_pages: num(usco.omitted_crown_jewel_pages),
      },
      aeatPatentBox: {
        summary_casilla_00372_eur: num(aeat.summary_casilla_00372_eur),
        summary_taxable_trademark_25pct_eur: num(aeat.summary_taxable_trademark_25pct_eur),
      },
      docketMilestones: list(ip.docketMilestones, (m) => ({
        uid: text(m.uid),
        jurisdiction: text(m.jurisdiction),
        title: text(m.title),
        actionRequired: text(m.actionRequired),
        dueDate: text(m.dueDate),
        daysRemaining: num(m.daysRemaining),
      })),
    },
  };
}

export function readVaultAnswer(body: unknown): VaultAnswer {
  const b = rec(body);
  return {
    authenticated: b.authenticated === true,
    sessionToken: typeof b.sessionToken === "string" && b.sessionToken ? b.sessionToken : null,
    dossier: isRec(b.dossier) ? readDossier(b.dossier) : null,
    error: typeof b.error === "string" && b.error.trim() ? b.error : null,
  };
}

export function readSafetyEvents(body: unknown): SafetyEvent[] | null {
  const events = rec(body).events;
  if (!Array.isArray(events)) return null;
  return events.filter(isRec).map((e, i) => ({
    id: text(e.id) || String(i),
    category: text(e.category),
    source: text(e.source),
    lang: text(e.lang),
    rawInput: text(e.rawInput),
    reason: text(e.reason),
    timestamp: text(e.timestamp),
  }));
}
