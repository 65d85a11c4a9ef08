import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { decodeHtmlText } from "./disarm";
import {
  attributes,
  comments,
  cut,
  elements,
  pieces,
  tags,
  tagsToSpaces,
  type TagMatch,
} from "./markup";

// The scanners must mean exactly what these plain expressions mean; they only avoid their
// quadratic backtracking. Each is checked against its expression on real pages and on random
// tag soup built from the pieces that trip scanners up.
const REAL = resolve(import.meta.dirname, "../../../fixtures/real");
const realPages = ["page-bbc-news-article.html", "page-wikipedia-article-new-zealand.html"].map(
  (f) => readFileSync(resolve(REAL, f), "utf8"),
);

const SOUP = [
  "<p>",
  "</p>",
  "<P class=x>",
  "</P >",
  "<pre>",
  "</pre>",
  "<li>",
  "</li>",
  "<h1>",
  "</h1>",
  "<script>",
  "</script>",
  "<SCRIPT src=a>",
  "<scripts>",
  "<style>",
  "</style>",
  "<svg/>",
  "</svg>",
  "<iframe/>",
  "<iframe a='>'>",
  "</iframe>",
  "<embed />",
  "<nav>",
  "</nav>",
  "<!--",
  "-->",
  "<!-->",
  "<",
  ">",
  "/>",
  "<a href=x>",
  "</a>",
  "<b>",
  " ",
  "  ",
  "\n",
  "\t",
  "\u00a0",
  "text",
  "İ",
  "\u212a",
  "K",
  "word ",
  "&amp;",
  "<title>",
  "</title>",
];

function soup(seed: number, length: number): string {
  let s = seed;
  const out: string[] = [];
  for (let i = 0; i < length; i++) {
    s = (s * 1103515245 + 12345) % 2147483648;
    out.push(SOUP[s % SOUP.length] as string);
  }
  return out.join("");
}

const samples = [...realPages, ...Array.from({ length: 300 }, (_, i) => soup(i + 1, 5 + (i % 60)))];

const removed = (text: string, matches: (text: string) => Iterable<TagMatch>) =>
  cut(text, matches(text));

describe("scanners against their expressions", () => {
  it("comments", () => {
    for (const html of samples) {
      expect(cut(html, comments(html))).toBe(html.replace(/<!--[\s\S]*?-->/g, ""));
    }
  });

  it("elements with their content, and element text", () => {
    const sets = [
      ["script", "style", "noscript", "svg"],
      ["iframe", "object", "embed", "applet", "canvas", "audio", "video"],
      ["nav", "footer", "aside"],
      ["h1", "h2", "h3", "p", "blockquote", "li", "pre"],
      ["a"],
      ["title"],
    ];
    for (const html of samples) {
      for (const names of sets) {
        const re = new RegExp(`<(${names.join("|")})\\b[^>]*>([\\s\\S]*?)<\\/\\1>`, "gi");
        expect(removed(html, (t) => elements(t, names))).toBe(html.replace(re, ""));
        expect(
          Array.from(elements(html, names), (m) => html.slice(m.openEnd, m.closeStart)),
        ).toEqual(Array.from(html.matchAll(re), (m) => m[2]));
      }
    }
  });

  it("opening and self-closing tags", () => {
    for (const html of samples) {
      const names = ["iframe", "object", "embed", "applet"];
      expect(removed(html, (t) => tags(t, names, true))).toBe(
        html.replace(/<(iframe|object|embed|applet)\b[^>]*\/>/gi, ""),
      );
      expect(removed(html, (t) => tags(t, ["meta", "img"]))).toBe(
        html.replace(/<(meta|img)\b[^>]*>/gi, ""),
      );
    }
  });

  it("tags to spaces and white space collapsing", () => {
    for (const html of samples) {
      expect(tagsToSpaces(html)).toBe(html.replace(/<[^>]*>/g, " "));
      expect(decodeHtmlText(html.replace(/&/g, ""))).toBe(
        html.replace(/&/g, "").replace(/\s+/g, " ").trim(),
      );
    }
  });

  it("pieces of stripped text", () => {
    const texts = [
      ...samples.map((s) => s.replace(/\s+/g, " ")),
      "aaaaaaaaaaaaaaaaaaaaaaaaa",
      "aaaaaaaaaaaaaaaaaaaaaaaaa b",
      "a bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb c",
      " aaaaaaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb ",
    ];
    for (const size of [1, 5, 8]) {
      const re = new RegExp(`[\\s\\S]{1,${size}}(?:\\s|$)`, "g");
      for (const text of texts) {
        expect(pieces(text, size, 12)).toEqual((text.match(re) ?? []).slice(0, 12));
      }
    }
  });
});

describe("attributes", () => {
  it.each([
    ["double, single and unquoted values", ` a="1" b='2' c=3 d`, { a: "1", b: "2", c: "3", d: "" }],
    [
      "a value never leaves its quotes",
      ` alt="x src=evil" src=good`,
      { alt: "x src=evil", src: "good" },
    ],
    ["names fold to lower case; the first of a repeated name wins", ` SRC=a src=b`, { src: "a" }],
    ["spaces around = and a slash before a name", `/src = "a" /`, { src: "a" }],
    [
      "an unterminated quote runs to the end of the tag",
      ` content="It's open`,
      { content: "It's open" },
    ],
    ["apostrophes inside double quotes", ` content="It's fine" x`, { content: "It's fine", x: "" }],
  ])("%s", (_why, tag, want) => {
    expect(Object.fromEntries(attributes(tag))).toEqual(want);
  });
});
