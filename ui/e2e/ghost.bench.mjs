// Speed of the ghost view's disarm step in headless Chromium, against one DOMParser parse of
// the same page in the same run (the cost of merely reading the page into a DOM tree).
//   node e2e/ghost.bench.mjs [rounds]
// Prints, for each page, the median disarm and parse times and their ratio (goal: ≤ 2), and
// the typical article's median against one 60 Hz frame (goal: ≤ 16.7 ms). Not a test: figures
// only, read on an otherwise idle machine.
import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { chromium } from "playwright-core";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const real = (f) => readFileSync(resolve(ui, "../fixtures/real", f), "utf8");
const rounds = Number(process.argv[2] ?? 15);

// The disarm module as the page runs it, bundled with its imports into one script.
const bundle = await build({
  configFile: false,
  logLevel: "warn",
  build: {
    write: false,
    minify: true,
    lib: {
      entry: resolve(ui, "features/ghost/disarm.ts"),
      name: "GhostDisarm",
      formats: ["iife"],
      fileName: () => "disarm.js",
    },
  },
});
const code = (Array.isArray(bundle) ? bundle[0] : bundle).output[0].code;

const wikipedia = real("page-wikipedia-article-new-zealand.html");
const bbc = real("page-bbc-news-article.html");
// A 2 MB page: the encyclopedia article's body twice (a long article with its full head).
const bodyAt = wikipedia.indexOf("<body");
const twoMb = (wikipedia + wikipedia.slice(bodyAt)).slice(0, 2_000_000);
const pages = [
  { name: "2 MB encyclopedia page", html: twoMb, url: "https://en.wikipedia.org/wiki/New_Zealand" },
  {
    name: "264 KB news article",
    html: bbc,
    url: "https://www.bbc.com/news/world-us-canada-33646167",
  },
  {
    name: "200 KB news article",
    html: bbc.slice(0, 200_000),
    url: "https://www.bbc.com/news/world-us-canada-33646167",
  },
];

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run"],
});
try {
  const page = await browser.newPage();
  await page.setContent("<!doctype html><title>bench</title>");
  await page.addScriptTag({ content: code });
  for (const { name, html, url } of pages) {
    const r = await page.evaluate(
      ({ html, url, rounds }) => {
        const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
        const disarm = [];
        const parse = [];
        let sink = 0;
        // Warm both paths, then interleave them so that both see the same machine.
        for (let i = 0; i < 3; i++) {
          sink += globalThis.GhostDisarm.disarmDocument(html, url, url, 0, 0).blocks.length;
          sink += new DOMParser().parseFromString(html, "text/html").body.childElementCount;
        }
        for (let i = 0; i < rounds; i++) {
          let t = performance.now();
          sink += globalThis.GhostDisarm.disarmDocument(html, url, url, 0, 0).blocks.length;
          disarm.push(performance.now() - t);
          t = performance.now();
          sink += new DOMParser().parseFromString(html, "text/html").body.childElementCount;
          parse.push(performance.now() - t);
        }
        return { disarm: median(disarm), parse: median(parse), sink };
      },
      { html, url, rounds },
    );
    const ratio = r.disarm / r.parse;
    console.log(
      `${name} (${html.length} chars): disarm ${r.disarm.toFixed(1)} ms, DOMParser ` +
        `${r.parse.toFixed(1)} ms, ratio ${ratio.toFixed(2)} (goal <= 2)` +
        (html.length <= 300_000 ? `; ${(r.disarm / (1000 / 60)).toFixed(2)} of a 60 Hz frame` : ""),
    );
  }
} finally {
  await browser.close();
}
