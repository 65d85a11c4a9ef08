// Lints every script injected into web views (src/page_scripts/*.js) with the UI's ESLint and
// its recommended rules, as browser scripts. Usage: node lint.mjs UI_DIR SCRIPTS_DIR
import { createRequire } from "node:module";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";

const [uiDir, scriptsDir] = process.argv.slice(2);
const require = createRequire(path.resolve(uiDir, "package.json"));
const { Linter } = require("eslint");
const js = require("@eslint/js");
const globals = require("globals");

const linter = new Linter({ configType: "flat" });
const config = [
  js.configs.recommended,
  {
    languageOptions: { ecmaVersion: 2022, sourceType: "script", globals: { ...globals.browser } },
    rules: {
      strict: ["error", "function"],
      "no-var": "error",
      "prefer-const": "error",
      eqeqeq: "error",
      // Wrappers keep the signature of what they replace.
      "no-unused-vars": ["error", { args: "none", caughtErrors: "none" }],
    },
  },
];
let problems = 0;
for (const name of readdirSync(scriptsDir).filter((f) => f.endsWith(".js")).sort()) {
  const file = path.join(scriptsDir, name);
  // A name relative to the linter's folder: the configuration applies to files under it only.
  for (const m of linter.verify(readFileSync(file, "utf8"), config, name)) {
    problems += 1;
    console.log(`${file}:${m.line}:${m.column} ${m.message} (${m.ruleId ?? "parse"})`);
  }
}
console.log(problems === 0 ? "page scripts: clean" : `page scripts: ${problems} problem(s)`);
process.exit(problems === 0 ? 0 : 1);
