import { resolve } from "node:path";
import { readdirSync } from "node:fs";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Every top-level .html file is one page of the site.
const pages = Object.fromEntries(
  readdirSync(__dirname)
    .filter((f) => f.endsWith(".html"))
    .map((f) => [f.replace(/\.html$/, ""), resolve(__dirname, f)]),
);

export default defineConfig({
  root: __dirname,
  base: "/",
  plugins: [react()],
  define: {
    __TOVREN_CLOUD_ORIGIN__: JSON.stringify(
      process.env.TOVREN_CLOUD_ORIGIN || "https://cloud.tovren.invalid",
    ),
  },
  build: {
    rollupOptions: { input: pages },
    assetsDir: "_assets",
    modulePreload: { polyfill: false },
  },
  test: {
    include: ["lib/**/*.test.ts", "bridge/**/*.test.ts", "components/**/*.test.tsx"],
  },
});
