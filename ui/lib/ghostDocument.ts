// A web page reduced to inert parts (text blocks, safe images, links) for the ghost view.
import { assessPhishing, type PhishingAssessment } from "./phishing";

export type BlockType = "h1" | "h2" | "h3" | "p" | "blockquote" | "li" | "code";

export interface IsolatedDocument {
  targetUrl: string;
  finalUrl: string;
  domain: string;
  title: string;
  siteDescription: string;
  readingTime: string;
  wordCount: number;
  blocks: { type: BlockType; text: string }[];
  images: { src: string; alt: string }[];
  links: { href: string; label: string; isExternal: boolean }[];
  metrics: {
    scriptsDisarmed: number;
    framesAndObjectsPurged: number;
    formsNeutralized: number;
    cookiesDropped: number;
    trollAndAdWidgetsStripped: number;
    inlineHandlersScrubbed: number;
    rawBytes: number;
    latencyMs: number;
  };
  audit: {
    phishing: PhishingAssessment;
    scamAndRageBaitFlags: string[];
    overallSafetyPosture: "CLEAN_DISARMED" | "CAUTION_DISARMED" | "HIGH_RISK_CONTAINED";
    aiExecutiveVerdict?: string;
  };
  isolatedVia: string;
}

export interface RawPage {
  html: string;
  targetUrl: string;
  finalUrl: string;
  cookiesDropped: number;
  latencyMs: number;
}

export const LOCAL_ENGINE_LABEL = "Tovren Local Zero-Cookie Content-Disarm Engine";

const ENTITIES: Record<string, string> = {
  nbsp: " ",
  amp: "&",
  quot: '"',
  "#39": "'",
  apos: "'",
  lt: "<",
  gt: ">",
  mdash: "—",
  "#8212": "—",
  ndash: "–",
  "#8211": "–",
  hellip: "…",
  "#8230": "…",
};

function decode(text: string): string {
  return text
    .replace(/&(#?[a-z0-9]+);/gi, (whole, name: string) => {
      const known = ENTITIES[name.toLowerCase()];
      if (known !== undefined) return known;
      const m = /^#(\d+)$/.exec(name);
      if (m) {
        const n = Number(m[1]);
        return n > 31 && n < 127000 ? String.fromCodePoint(n) : " ";
      }
      return whole;
    })
    .replace(/\s+/g, " ")
    .trim();
}

function strip(html: string): string {
  return decode(html.replace(/<[^>]*>/g, " "));
}

function count(html: string, re: RegExp): number {
  return html.match(re)?.length ?? 0;
}

function hostOf(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return url;
  }
}

/** Builds the inert document from fetched HTML; nothing of the page is ever run. */
export function disarmPage(page: RawPage, isolatedVia = LOCAL_ENGINE_LABEL): IsolatedDocument {
  const { html } = page;
  const domain = hostOf(page.finalUrl);
  const titleMatch = /<title[^>]*>([\s\S]*?)<\/title>/i.exec(html);
  const title = (titleMatch ? strip(titleMatch[1] ?? "") : "").slice(0, 160) || domain;
  const descMatch =
    /<meta[^>]+name=["']description["'][^>]*content=["']([^"']*)["']/i.exec(html) ??
    /<meta[^>]+content=["']([^"']*)["'][^>]*name=["']description["']/i.exec(html);
  const siteDescription = decode(descMatch?.[1] ?? "").slice(0, 280);

  const clean = html
    .replace(/<!--[\s\S]*?-->/g, " ")
    .replace(
      /<(script|style|noscript|svg|iframe|object|embed|applet|canvas|audio|video|nav|footer|aside)\b[\s\S]*?<\/\1\s*>/gi,
      " ",
    );
  const blocks: IsolatedDocument["blocks"] = [];
  const blockRe = /<(h1|h2|h3|p|blockquote|li|code)\b[^>]*>([\s\S]*?)<\/\1\s*>/gi;
  for (const m of clean.matchAll(blockRe)) {
    if (blocks.length >= 85) break;
    const text = strip(m[2] ?? "").slice(0, 1200);
    if (text) blocks.push({ type: (m[1] ?? "p").toLowerCase() as BlockType, text });
  }

  const words = (s: string) => (s.match(/\S+/g) ?? []).length;
  const wordCount =
    words(title) + words(siteDescription) + blocks.reduce((n, b) => n + words(b.text), 0);
  const phishing = assessPhishing(page.finalUrl);
  const posture =
    phishing.threatLevel === "CRITICAL_PHISHING"
      ? "HIGH_RISK_CONTAINED"
      : phishing.threatLevel === "SUSPICIOUS_UNVERIFIED"
        ? "CAUTION_DISARMED"
        : "CLEAN_DISARMED";

  return {
    targetUrl: page.targetUrl,
    finalUrl: page.finalUrl,
    domain,
    title,
    siteDescription,
    readingTime: Math.max(1, Math.ceil(wordCount / 220)) + " min read",
    wordCount,
    blocks,
    images: [],
    links: [],
    metrics: {
      scriptsDisarmed: count(html, /<script\b/gi),
      framesAndObjectsPurged: count(
        html,
        /<(iframe|frame|frameset|object|embed|applet|portal)\b/gi,
      ),
      formsNeutralized: count(html, /<form\b/gi),
      cookiesDropped: page.cookiesDropped,
      trollAndAdWidgetsStripped: 0,
      inlineHandlersScrubbed: count(html, /\son[a-z]{2,20}\s*=/gi),
      rawBytes: new TextEncoder().encode(html).length,
      latencyMs: page.latencyMs,
    },
    audit: { phishing, scamAndRageBaitFlags: [], overallSafetyPosture: posture },
    isolatedVia,
  };
}
