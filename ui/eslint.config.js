// Lint rules for the UI, with the import boundaries of its layout:
// - ui/lib/ is pure: no React, no bridge, no components, no features;
// - the bridge knows no components and no features;
// - a feature reaches another feature only through that feature's index.ts.
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import path from "node:path";

const noReact = {
  group: ["react", "react-dom", "react-dom/*"],
  message: "ui/lib is pure: no React.",
};
const noBridge = {
  group: ["**/bridge", "**/bridge/**"],
  message: "ui/lib does not reach the native bridge.",
};
const noComponents = { group: ["**/components/**"], message: "Components are above this layer." };
const noFeatures = { group: ["**/features/**"], message: "Features are above this layer." };
const featuresDir = path.join(import.meta.dirname, "features");

// A feature imports another feature only as "…/features/<name>" or its index.ts.
const featureBoundary = {
  meta: { type: "problem", schema: [] },
  create(context) {
    const from = path.relative(featuresDir, context.filename).split(path.sep)[0];
    return {
      ImportDeclaration(node) {
        const source = String(node.source.value);
        if (!source.startsWith(".")) return;
        const target = path.relative(
          featuresDir,
          path.resolve(path.dirname(context.filename), source),
        );
        if (target.startsWith("..")) return;
        const [feature, ...rest] = target.split(path.sep);
        if (feature === from || rest.length === 0) return;
        if (rest.length === 1 && /^index(\.tsx?)?$/.test(rest[0])) return;
        context.report({ node, message: `Reach feature "${feature}" only through its index.ts.` });
      },
    };
  },
};

export default tseslint.config(
  { ignores: ["node_modules/", "dist/", "out/", "public/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "warn",
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_" },
      ],
    },
  },
  {
    files: ["**/*.{js,mjs}"],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
  {
    files: ["lib/**/*.{ts,tsx}"],
    ignores: ["lib/**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        { patterns: [noReact, noBridge, noComponents, noFeatures] },
      ],
    },
  },
  {
    files: ["bridge/**/*.{ts,tsx}"],
    ignores: ["bridge/**/*.test.{ts,tsx}"],
    rules: { "no-restricted-imports": ["error", { patterns: [noComponents, noFeatures] }] },
  },
  {
    files: ["features/**/*.{ts,tsx}"],
    plugins: { tovren: { rules: { "feature-boundary": featureBoundary } } },
    rules: { "tovren/feature-boundary": "error" },
  },
);
