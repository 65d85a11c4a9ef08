// Measures the side panel's extractive summariser in headless Chromium on a 45,000-character
// document (the largest text an upload keeps), against a baseline measured in the same run:
// one lower-casing and white-space split of the same text.
//   node e2e/panel-measure.mjs [runs]
// Prints the median of each and their ratio; asserts nothing.
import { readFileSync } from "node:fs";
import { chromium } from "playwright-core";
import ts from "typescript";
import { CHROMIUM_ARGS } from "./harness.mjs";

const runs = Number(process.argv[2] ?? 201);
const source = readFileSync(
  new URL("../features/sidepanel/extractive.ts", import.meta.url),
  "utf8",
);
const js = ts.transpileModule(source, {
  compilerOptions: { target: ts.ScriptTarget.ES2022, module: ts.ModuleKind.ESNext },
}).outputText;

// A real article as text, repeated and cut to exactly 45,000 characters.
const html = readFileSync(
  new URL("../../fixtures/real/page-wikipedia-article-new-zealand.html", import.meta.url),
  "utf8",
);
const article = html
  .replace(/<(script|style)\b[\s\S]*?<\/\1>/gi, " ")
  .replace(/<[^>]+>/g, " ")
  .replace(/\s+/g, " ");
let text = article;
while (text.length < 45_000) text += " " + article;
text = text.slice(0, 45_000);

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: CHROMIUM_ARGS,
});
try {
  const page = await browser.newPage();
  await page.setContent("<!doctype html><title>measure</title>");
  await page.addScriptTag({
    type: "module",
    content: js + "\nwindow.__summarise = extractiveSummary;",
  });
  await page.waitForFunction(() => typeof window.__summarise === "function");
  const result = await page.evaluate(
    ({ text, runs }) => {
      const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
      const time = (fn) => {
        for (let i = 0; i < 10; i++) fn(); // warm-up
        const samples = [];
        for (let i = 0; i < runs; i++) {
          const t = performance.now();
          fn();
          samples.push(performance.now() - t);
        }
        return median(samples);
      };
      let bullets = 0;
      const summary = time(() => {
        bullets = window.__summarise(text, "What is the capital city?").bullets.length;
      });
      const baseline = time(() => text.toLowerCase().split(/\s+/).length);
      return { summary, baseline, bullets, chars: text.length };
    },
    { text, runs },
  );
  console.log(
    `extractive summary, ${result.chars} characters, ${runs} runs: median ${result.summary.toFixed(2)} ms` +
      ` (${result.bullets} bullets); baseline lower-case + split: ${result.baseline.toFixed(2)} ms;` +
      ` ratio ${(result.summary / result.baseline).toFixed(1)}x`,
  );
} finally {
  await browser.close();
}
