// Fails when the UI's bridge (ui/bridge/*.ts) names a native command, or an argument key of
// one, that the native command table does not have. A misspelt name would otherwise reach the
// native side as "Command ... not found" and the bridge would fall back in silence.
//
//   node scripts/check-bridge-names.mjs PATH/TO/tovren-invoke
//
// The native side is asked for its table (tovren-invoke --list-commands / --list-args). The
// bridge is read with the TypeScript parser: every call of a native-calling helper whose first
// argument is a string literal names a command, and the keys of an object literal given as its
// second argument are that command's argument keys.
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const invoke = process.argv[2];
if (!invoke) {
  console.error("usage: node scripts/check-bridge-names.mjs PATH/TO/tovren-invoke");
  process.exit(2);
}
const ts = createRequire(path.join(root, "ui", "package.json"))("typescript");

const lines = (flag) =>
  execFileSync(invoke, [flag], { encoding: "utf8" })
    .split("\n")
    .filter((l) => l.length > 0);
const commands = new Set(lines("--list-commands"));
const keys = new Map([...commands].map((c) => [c, new Set()]));
for (const line of lines("--list-args")) {
  const [command, key] = line.split(" ");
  keys.get(command)?.add(key);
}
if (commands.size === 0) {
  console.error("the native table lists no command");
  process.exit(1);
}

// Helpers of ui/bridge that call a native command named by their first argument, and the
// argument keys a helper adds itself when it builds the arguments.
const CALLERS = new Map([
  ["invokeNative", []],
  ["nativeOrNull", []],
  ["nativeList", []],
  ["nativeThenCloudList", ["query"]],
]);

const problems = [];
let seen = 0;
const dir = path.join(root, "ui", "bridge");
for (const name of readdirSync(dir).sort()) {
  if (!name.endsWith(".ts") || name.endsWith(".test.ts") || name.endsWith(".d.ts")) continue;
  const file = path.join(dir, name);
  const source = ts.createSourceFile(file, readFileSync(file, "utf8"), ts.ScriptTarget.Latest, true);
  const visit = (node) => {
    if (ts.isCallExpression(node) && ts.isIdentifier(node.expression)) {
      const implied = CALLERS.get(node.expression.text);
      const [first, second] = node.arguments;
      if (implied && first && ts.isStringLiteralLike(first)) {
        seen += 1;
        const where = `ui/bridge/${name}:${source.getLineAndCharacterOfPosition(node.getStart()).line + 1}`;
        const command = first.text;
        if (!commands.has(command)) {
          problems.push(`${where}: command "${command}" is not in the native table`);
        } else {
          const named = [...implied];
          if (second && ts.isObjectLiteralExpression(second)) {
            for (const p of second.properties) {
              if (p.name && (ts.isIdentifier(p.name) || ts.isStringLiteralLike(p.name))) named.push(p.name.text);
            }
          }
          for (const key of named) {
            if (!keys.get(command).has(key)) {
              problems.push(`${where}: command "${command}" takes no argument "${key}"`);
            }
          }
        }
      }
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
}

if (problems.length > 0) {
  console.error(problems.join("\n"));
  process.exit(1);
}
console.log(`${seen} bridge calls name commands and keys of the native table (${commands.size} commands)`);
