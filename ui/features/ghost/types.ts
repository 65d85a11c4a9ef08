// The ghost view's document: a page reduced to inert parts, built here or by the cloud gateway.
import type { PhishingAssessment } from "../../lib/phishing";

export type GhostBlockType = "h1" | "h2" | "h3" | "p" | "blockquote" | "li" | "code";

export interface GhostBlock {
  type: GhostBlockType;
  text: string;
}

export interface GhostImage {
  src: string;
  alt: string;
}

export interface GhostLink {
  href: string;
  label: string;
  isExternal: boolean;
}

export type SafetyPosture = "CLEAN_DISARMED" | "CAUTION_DISARMED" | "HIGH_RISK_CONTAINED";

export interface GhostMetrics {
  scriptsDisarmed: number;
  framesAndObjectsPurged: number;
  formsNeutralized: number;
  cookiesDropped: number;
  trollAndAdWidgetsStripped: number;
  inlineHandlersScrubbed: number;
  rawBytes: number;
  latencyMs: number;
}

export interface GhostAudit {
  phishing: PhishingAssessment;
  scamAndRageBaitFlags: string[];
  overallSafetyPosture: SafetyPosture;
  /** Only the cloud gateway writes one. */
  aiExecutiveVerdict?: string;
}

/** Keys in the order the document is written. */
export interface IsolatedDocument {
  targetUrl: string;
  finalUrl: string;
  domain: string;
  title: string;
  siteDescription: string;
  readingTime: string;
  wordCount: number;
  blocks: GhostBlock[];
  images: GhostImage[];
  links: GhostLink[];
  metrics: GhostMetrics;
  audit: GhostAudit;
  isolatedVia: string;
}

export type GhostIsolation =
  { ok: true; isolated: IsolatedDocument } | { ok: false; error: string };
