// A fetched web page reduced to inert parts for the ghost view: text blocks, https images and
// links, counts of what was taken out, and an audit for deception. Works on the HTML text with
// patterns only: nothing of the page is parsed by a browser engine, run, or turned into markup.
import { assessPhishing } from "../../lib/phishing";
import type { GhostBlock, GhostImage, GhostLink, IsolatedDocument, SafetyPosture } from "./types";
import { attributes, comments, cut, elements, pieces, tags, tagsToSpaces } from "./markup";

/** The label of documents disarmed here rather than by the cloud gateway. */
export const LOCAL_ENGINE_LABEL = "Tovren Local Zero-Cookie Content-Disarm Engine";

// Budgets of the reduced document.
const TITLE_MAX = 160;
const DESCRIPTION_MAX = 280;
const ALT_MAX = 120;
const BLOCK_TEXT_MAX = 1200;
const BLOCKS_MAX = 85;
const IMAGES_MAX = 8;
const LINKS_MAX = 24;
const HEADING_MIN = 3;
const HEADING_MAX = 180;
const PARAGRAPH_MIN = 28;
const DEDUP_PREFIX = 120;
const LABEL_MIN = 3;
const LABEL_MAX = 100;
const FALLBACK_PIECE = 480;
const FALLBACK_PIECES = 12;
const FALLBACK_MIN = 20;
const WORDS_PER_MINUTE = 220;

// Replacements in the order they apply: "&amp;lt;" first becomes "&lt;", then "<".
const ENTITY_STEPS: readonly [RegExp, string][] = [
  [/&nbsp;/gi, " "],
  [/&amp;/gi, "&"],
  [/&quot;/gi, '"'],
  [/&#39;|&apos;/gi, "'"],
  [/&lt;/gi, "<"],
  [/&gt;/gi, ">"],
  [/&mdash;|&#8212;/gi, "\u2014"],
  [/&ndash;|&#8211;/gi, "\u2013"],
  [/&hellip;|&#8230;/gi, "\u2026"],
];

/** Entity references of HTML text turned into characters, white space collapsed and trimmed. */
export function decodeHtmlText(text: string): string {
  let out = String(text);
  if (out.includes("&")) {
    for (const [re, to] of ENTITY_STEPS) out = out.replace(re, to);
    out = out.replace(/&#(\d+);/g, (_, digits: string) => {
      const n = Number(digits);
      return n > 31 && n < 127000 ? String.fromCodePoint(n) : " ";
    });
  }
  // Same as replacing every /\s+/ run by " ", without rewriting the single spaces (much faster
  // on long text).
  return out.replace(/\s{2,}|[^\S ]/g, " ").trim();
}

/** The text of HTML: every tag becomes a space, then entities are decoded. */
export function stripHtml(html: string): string {
  return decodeHtmlText(tagsToSpaces(String(html)));
}

// Schemes that never lead to a page the ghost view may fetch or show.
const FORBIDDEN_SCHEME = /^(?:javascript|vbscript|data|blob|file|about|mailto|tel):/i;

/** An absolute http(s) address for `text` read against `base`, or null. */
export function safeUrl(text: string, base?: string): string | null {
  if (typeof text !== "string") return null;
  const trimmed = text.trim();
  if (!trimmed || FORBIDDEN_SCHEME.test(trimmed)) return null;
  try {
    const url = base === undefined ? new URL(trimmed) : new URL(trimmed, base);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}

function hostName(url: string): string | null {
  try {
    return new URL(url).hostname;
  } catch {
    return null;
  }
}

function countMatches(text: string, re: RegExp): number {
  let n = 0;
  re.lastIndex = 0;
  while (re.exec(text) !== null) n++;
  return n;
}

// Comment threads, recommendation boxes, ad and analytics script hosts, a social network's SDK
// and a video platform's embeds: each occurrence in the page counts once.
const WIDGET_PATTERNS: readonly RegExp[] = [
  /disqus_thread/gi,
  /fb-comments/gi,
  /livefyre/gi,
  /taboola/gi,
  /outbrain/gi,
  /googlesyndication\.com/gi,
  /doubleclick\.net/gi,
  /google-analytics\.com/gi,
  /googletagmanager\.com/gi,
  /connect\.facebook\.net/gi,
  /youtube(?:-nocookie)?\.com\/embed/gi,
];

// Image addresses of tracking pixels and page furniture rather than content.
const IMAGE_NOISE = /\b(?:pixel|tracker|beacon|1x1|sprite|logo-tiny|avatar)\b/i;

interface PhraseSet {
  label: string;
  pattern: RegExp;
}

function phraseSet(label: string, phrases: readonly string[]): PhraseSet {
  const alternatives = phrases.map((p) => p.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")).join("|");
  // Whole phrases: never touching a letter, digit or "_" on either side.
  return {
    label,
    pattern: new RegExp(`(?<![A-Za-z0-9_])(?:${alternatives})(?![A-Za-z0-9_])`, "i"),
  };
}

const PHRASE_SETS: readonly PhraseSet[] = [
  phraseSet("Crypto / Seed-Phrase Harvesting Language", [
    "enter your 12-word",
    "24-word recovery",
    "seed phrase",
    "connect wallet to claim",
    "urgent airdrop",
    "double your btc",
    "double your eth",
  ]),
  phraseSet("Account Lockout / Urgency Coercion", [
    "your account will be suspended",
    "verify your identity immediately",
    "unusual sign-in activity",
    "confirm your card details within 24 hours",
  ]),
  phraseSet("Fake Malware / Scareware Prompt", [
    "your computer is infected",
    "windows defender alert",
    "call microsoft support",
    "trojan detected on your device",
  ]),
  phraseSet("Rage-Bait / Clickbait Manipulation", [
    "doctors hate this",
    "you won't believe what happened",
    "shocking truth they hide",
    "100% guaranteed profit",
  ]),
];

/** Labels of the phrase sets that `text` uses. */
export function scamFlags(text: string): string[] {
  return PHRASE_SETS.filter((s) => s.pattern.test(text)).map((s) => s.label);
}

function wordsIn(text: string): number {
  let n = 0;
  const re = /\S+/g;
  while (re.exec(text) !== null) n++;
  return n;
}

// The first meta element whose `key` attribute is `value` and that carries a content value.
function metaContent(metas: readonly Map<string, string>[], key: string, value: string) {
  for (const attrs of metas) {
    const content = attrs.get("content");
    if (attrs.get(key)?.toLowerCase() === value && content) return content;
  }
  return undefined;
}

const HEADINGS = new Set(["h1", "h2", "h3"]);

/**
 * Builds the inert document of a fetched page. `html` is the raw page; `finalUrl` is where
 * redirects ended (addresses inside the page are read against it).
 */
export function disarmDocument(
  html: string,
  targetUrl: string,
  finalUrl: string,
  cookiesDropped = 0,
  latencyMs = 0,
  isolatedVia: string = LOCAL_ENGINE_LABEL,
): IsolatedDocument {
  const raw = typeof html === "string" ? html : "";
  const domain = hostName(finalUrl) ?? finalUrl;

  // 1. What the page carried that will not run.
  const scriptsDisarmed = countMatches(raw, /<script\b/gi);
  const framesAndObjectsPurged = countMatches(
    raw,
    /<(?:iframe|frame|frameset|object|embed|applet|portal)\b/gi,
  );
  const formsNeutralized = countMatches(raw, /<form/gi);
  const inlineHandlersScrubbed = countMatches(raw, /\son[a-z]{2,20}\s*=/gi);
  const trollAndAdWidgetsStripped = WIDGET_PATTERNS.reduce((n, re) => n + countMatches(raw, re), 0);

  // 2. Title and description.
  let title = "";
  for (const el of elements(raw, ["title"])) {
    title = stripHtml(raw.slice(el.openEnd, el.closeStart)).slice(0, TITLE_MAX);
    break;
  }
  if (!title) title = domain;
  const metas = Array.from(tags(raw, ["meta"]), (t) =>
    attributes(raw.slice(t.start + 5, t.openEnd - 1)),
  );
  const description =
    metaContent(metas, "name", "description") ?? metaContent(metas, "property", "og:description");
  const siteDescription = decodeHtmlText(description ?? "").slice(0, DESCRIPTION_MAX);

  // 3. The clean copy: comments, active content, embedded media and page furniture deleted.
  let doc = cut(raw, comments(raw));
  doc = cut(doc, elements(doc, ["script", "style", "noscript", "svg"]));
  doc = cut(
    doc,
    elements(doc, ["iframe", "object", "embed", "applet", "canvas", "audio", "video"]),
  );
  doc = cut(doc, tags(doc, ["iframe", "object", "embed", "applet"], true));
  doc = cut(doc, elements(doc, ["nav", "footer", "aside"]));

  // 4. Images: https only, no tracking pixels or furniture, each once.
  const images: GhostImage[] = [];
  for (const t of tags(doc, ["img"])) {
    if (images.length >= IMAGES_MAX) break;
    const attrs = attributes(doc.slice(t.start + 4, t.openEnd - 1));
    const src = attrs.get("src");
    if (src === undefined) continue;
    const resolved = safeUrl(src, finalUrl);
    if (!resolved || !resolved.startsWith("https://") || IMAGE_NOISE.test(resolved)) continue;
    if (images.some((i) => i.src === resolved)) continue;
    images.push({ src: resolved, alt: decodeHtmlText(attrs.get("alt") ?? "").slice(0, ALT_MAX) });
  }

  // 5. Links worth following inside the ghost view.
  const links: GhostLink[] = [];
  const seenLinks = new Set<string>();
  for (const el of elements(doc, ["a"])) {
    if (links.length >= LINKS_MAX) break;
    const label = stripHtml(doc.slice(el.openEnd, el.closeStart));
    if (label.length < LABEL_MIN || label.length > LABEL_MAX) continue;
    const href = attributes(doc.slice(el.start + 2, el.openEnd - 1)).get("href");
    if (href === undefined || href.startsWith("#")) continue;
    const resolved = safeUrl(href, finalUrl);
    if (!resolved || seenLinks.has(resolved)) continue;
    seenLinks.add(resolved);
    links.push({ href: resolved, label, isExternal: hostName(resolved) !== domain });
  }

  // 6. Text blocks in document order, each opening once.
  const blocks: GhostBlock[] = [];
  const seenBlocks = new Set<string>();
  for (const el of elements(doc, ["h1", "h2", "h3", "p", "blockquote", "li", "pre"])) {
    if (blocks.length >= BLOCKS_MAX) break;
    const text = stripHtml(doc.slice(el.openEnd, el.closeStart));
    const fits = HEADINGS.has(el.name)
      ? text.length >= HEADING_MIN && text.length <= HEADING_MAX
      : text.length >= PARAGRAPH_MIN;
    if (!fits) continue;
    const key = text.slice(0, DEDUP_PREFIX).toLowerCase();
    if (seenBlocks.has(key)) continue;
    seenBlocks.add(key);
    const type = el.name === "pre" ? "code" : (el.name as GhostBlock["type"]);
    blocks.push({ type, text: text.slice(0, BLOCK_TEXT_MAX) });
  }

  // 7. A page without block elements: its body text in paragraph-sized pieces.
  if (blocks.length === 0) {
    let body: string | undefined;
    for (const el of elements(doc, ["body"])) {
      body = doc.slice(el.openEnd, el.closeStart);
      break;
    }
    const text = stripHtml(body ?? doc);
    if (text.length > FALLBACK_MIN) {
      for (const piece of pieces(text, FALLBACK_PIECE, FALLBACK_PIECES)) {
        const trimmed = piece.trim();
        if (trimmed.length > FALLBACK_MIN) blocks.push({ type: "p", text: trimmed });
      }
    }
  }

  // 8. Size of the read.
  const wordCount =
    wordsIn(title) + wordsIn(siteDescription) + blocks.reduce((n, b) => n + wordsIn(b.text), 0);

  // 9. Audit: the address itself, then the language of the page.
  const phishing = assessPhishing(finalUrl);
  const scamAndRageBaitFlags = scamFlags(
    [title, siteDescription, ...blocks.map((b) => b.text)].join(" "),
  );
  let overallSafetyPosture: SafetyPosture = "CLEAN_DISARMED";
  if (phishing.threatLevel === "CRITICAL_PHISHING" || scamAndRageBaitFlags.length >= 2) {
    overallSafetyPosture = "HIGH_RISK_CONTAINED";
  } else if (
    phishing.threatLevel === "SUSPICIOUS_UNVERIFIED" ||
    scamAndRageBaitFlags.length === 1
  ) {
    overallSafetyPosture = "CAUTION_DISARMED";
  }

  return {
    targetUrl,
    finalUrl,
    domain,
    title,
    siteDescription,
    readingTime: Math.max(1, Math.ceil(wordCount / WORDS_PER_MINUTE)) + " min read",
    wordCount,
    blocks,
    images,
    links,
    metrics: {
      scriptsDisarmed,
      framesAndObjectsPurged,
      formsNeutralized,
      cookiesDropped,
      trollAndAdWidgetsStripped,
      inlineHandlersScrubbed,
      // 10. Characters (UTF-16 code units) of the page as fetched.
      rawBytes: raw.length,
      latencyMs,
    },
    audit: { phishing, scamAndRageBaitFlags, overallSafetyPosture },
    isolatedVia,
  };
}
