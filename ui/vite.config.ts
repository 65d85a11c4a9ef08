import { resolve } from "node:path";
import { readdirSync } from "node:fs";
import { defineConfig, type Plugin } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { headTags } from "./lib/head.ts";
import { openSearchXml } from "./lib/webApp.ts";
import { formatSiteSize, siteSize } from "./scripts/site-size.mjs";

const root = import.meta.dirname;
const cloudOrigin = process.env.TOVREN_CLOUD_ORIGIN || "https://cloud.tovren.invalid";
const formFactor = process.env.TOVREN_FORM_FACTOR || "";

// Every top-level .html file is one page of the site.
const pages = Object.fromEntries(
  readdirSync(root)
    .filter((f) => f.endsWith(".html"))
    .map((f) => [f.replace(/\.html$/, ""), resolve(root, f)]),
);

// The common head and boot scripts, written once for all pages.
function siteHead(): Plugin {
  return {
    name: "tovren-site-head",
    transformIndexHtml: {
      order: "pre",
      handler: (html) => ({
        html,
        tags: headTags().map((t) => ({
          tag: t.tag,
          attrs: t.attrs,
          children: t.children,
          injectTo: "head" as const,
        })),
      }),
    },
  };
}

// The OpenSearch description depends on the cloud origin, so it is written by the build.
function openSearch(): Plugin {
  return {
    name: "tovren-opensearch",
    configureServer(server) {
      server.middlewares.use("/opensearch.xml", (_req, res) => {
        res.setHeader("Content-Type", "application/opensearchdescription+xml");
        res.end(openSearchXml(cloudOrigin));
      });
    },
    generateBundle() {
      this.emitFile({
        type: "asset",
        fileName: "opensearch.xml",
        source: openSearchXml(cloudOrigin),
      });
    },
  };
}

// Reports what the executable will carry (shown by `npm run build`, quiet at --logLevel warn).
function sizeReport(): Plugin {
  let outDir = "";
  let info: (msg: string) => void = () => {};
  let enabled = false;
  return {
    name: "tovren-size-report",
    apply: "build",
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
      info = (msg) => config.logger.info(msg);
      enabled = !["warn", "error", "silent"].includes(config.logLevel ?? "info");
    },
    closeBundle() {
      if (enabled) info(formatSiteSize(siteSize(outDir)));
    },
  };
}

export default defineConfig({
  root,
  base: "/",
  plugins: [react(), tailwindcss(), siteHead(), openSearch(), sizeReport()],
  define: {
    __TOVREN_CLOUD_ORIGIN__: JSON.stringify(cloudOrigin),
    __TOVREN_FORM_FACTOR__: JSON.stringify(formFactor),
  },
  build: {
    rollupOptions: { input: pages },
    assetsDir: "_assets",
    modulePreload: { polyfill: false },
  },
  test: {
    include: [
      "lib/**/*.test.{ts,tsx}",
      "features/**/*.test.{ts,tsx}",
      "invoke/**/*.test.{ts,tsx}",
      "bridge/**/*.test.{ts,tsx}",
      "components/**/*.test.{ts,tsx}",
      "pages/**/*.test.{ts,tsx}",
    ],
  },
});
