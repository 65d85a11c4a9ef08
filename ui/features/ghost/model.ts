// The ghost view's pure rules: reading a gateway document safely, the shared link, the text
// read aloud and the counters shown.
import { assessPhishing, type PhishingAssessment } from "../../lib/phishing";
import { safeUrl } from "./disarm";
import type {
  GhostBlock,
  GhostBlockType,
  GhostImage,
  GhostLink,
  IsolatedDocument,
  SafetyPosture,
} from "./types";

/** The label shown when the gateway does not name its engine. */
export const GATEWAY_ENGINE_LABEL = "Tovren Cloud Air-Gap Isolation Gateway";

const BLOCK_TYPES: ReadonlySet<string> = new Set([
  "h1",
  "h2",
  "h3",
  "p",
  "blockquote",
  "li",
  "code",
]);
const POSTURES: ReadonlySet<string> = new Set([
  "CLEAN_DISARMED",
  "CAUTION_DISARMED",
  "HIGH_RISK_CONTAINED",
]);

type Rec = Record<string, unknown>;
const isRec = (v: unknown): v is Rec => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown, fallback = ""): string => (typeof v === "string" ? v : fallback);
const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

/**
 * A document from the cloud gateway in the shape the view relies on. Whatever the gateway sent,
 * texts are texts, images are https addresses and links are http(s) addresses; anything else
 * is dropped, and missing parts take neutral values.
 */
export function readGatewayDocument(raw: Rec, url: string): IsolatedDocument {
  const targetUrl = text(raw.targetUrl, url);
  const finalUrl = text(raw.finalUrl, targetUrl);
  let domain = text(raw.domain);
  if (!domain) {
    try {
      domain = new URL(finalUrl).hostname;
    } catch {
      domain = finalUrl;
    }
  }
  const blocks: GhostBlock[] = list(raw.blocks).flatMap((b) =>
    isRec(b) && typeof b.text === "string" && BLOCK_TYPES.has(String(b.type))
      ? [{ type: b.type as GhostBlockType, text: b.text }]
      : [],
  );
  const images: GhostImage[] = list(raw.images).flatMap((i) => {
    const src = isRec(i) ? safeUrl(text(i.src)) : null;
    return src?.startsWith("https://") && isRec(i) ? [{ src, alt: text(i.alt) }] : [];
  });
  const links: GhostLink[] = list(raw.links).flatMap((l) => {
    const href = isRec(l) ? safeUrl(text(l.href)) : null;
    return href && isRec(l) && text(l.label)
      ? [{ href, label: text(l.label), isExternal: l.isExternal === true }]
      : [];
  });
  const metrics = isRec(raw.metrics) ? raw.metrics : {};
  const audit = isRec(raw.audit) ? raw.audit : {};
  const phishing = isRec(audit.phishing)
    ? (audit.phishing as unknown as PhishingAssessment)
    : assessPhishing(finalUrl);
  const flags = list(audit.scamAndRageBaitFlags).filter((f): f is string => typeof f === "string");
  const posture = POSTURES.has(String(audit.overallSafetyPosture))
    ? (audit.overallSafetyPosture as SafetyPosture)
    : "CAUTION_DISARMED";
  const verdict = text(audit.aiExecutiveVerdict);
  const wordCount = num(raw.wordCount);
  return {
    targetUrl,
    finalUrl,
    domain,
    title: text(raw.title) || domain,
    siteDescription: text(raw.siteDescription),
    readingTime: text(raw.readingTime) || Math.max(1, Math.ceil(wordCount / 220)) + " min read",
    wordCount,
    blocks,
    images,
    links,
    metrics: {
      scriptsDisarmed: num(metrics.scriptsDisarmed),
      framesAndObjectsPurged: num(metrics.framesAndObjectsPurged),
      formsNeutralized: num(metrics.formsNeutralized),
      cookiesDropped: num(metrics.cookiesDropped),
      trollAndAdWidgetsStripped: num(metrics.trollAndAdWidgetsStripped),
      inlineHandlersScrubbed: num(metrics.inlineHandlersScrubbed),
      rawBytes: num(metrics.rawBytes),
      latencyMs: num(metrics.latencyMs),
    },
    audit: {
      phishing,
      scamAndRageBaitFlags: flags,
      overallSafetyPosture: posture,
      ...(verdict ? { aiExecutiveVerdict: verdict } : {}),
    },
    isolatedVia: text(raw.isolatedVia) || GATEWAY_ENGINE_LABEL,
  };
}

/**
 * The address that opens `url` in the ghost page: this page's origin when it is served over
 * http(s), else (inside the desktop program) the cloud origin.
 */
export function ghostLink(
  location: { protocol: string; origin: string },
  cloud: string,
  url: string,
) {
  const origin =
    location.protocol === "http:" || location.protocol === "https:" ? location.origin : cloud;
  return origin + "/ghost?u=" + encodeURIComponent(url);
}

/** What "Read Aloud" speaks: the title, then the first six blocks. */
export function readAloudText(doc: IsolatedDocument): string {
  return (
    doc.title +
    ". " +
    doc.blocks
      .slice(0, 6)
      .map((b) => b.text)
      .join(" ")
  );
}

/** The four counters of the banner, in order. */
export function counters(doc: IsolatedDocument): { label: string; value: number }[] {
  const m = doc.metrics;
  return [
    { label: "Scripts Stripped", value: m.scriptsDisarmed },
    { label: "Cookies Dropped", value: m.cookiesDropped },
    { label: "Frames/Forms", value: m.framesAndObjectsPurged + m.formsNeutralized },
    { label: "Trackers/Events", value: m.trollAndAdWidgetsStripped + m.inlineHandlersScrubbed },
  ];
}

/** The findings listed under the banner: phishing vectors first, then scam flags. */
export function findings(doc: IsolatedDocument): string[] {
  const vectors = Array.isArray(doc.audit.phishing?.threatVectors)
    ? doc.audit.phishing.threatVectors.filter((v): v is string => typeof v === "string")
    : [];
  return [...vectors, ...doc.audit.scamAndRageBaitFlags];
}
