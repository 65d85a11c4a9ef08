// The invoke entry: `npm --prefix ui run --silent invoke -- NAME 'JSON-ARRAY'` calls one pure
// function of the UI with the array's elements as its arguments and prints its result as JSON.
// `-` instead of the array reads it from standard input (for whole pages). A thrown error or a
// rejection prints its message on standard error and exits 1. No network, no storage.
import { GlobalRegistrator } from "@happy-dom/global-registrator";
import { registry } from "./registry.ts";

async function readStdin(): Promise<string> {
  const chunks: Buffer[] = [];
  for await (const chunk of process.stdin) chunks.push(chunk as Buffer);
  return Buffer.concat(chunks).toString("utf8");
}

function fail(message: string): never {
  process.stderr.write(message + "\n");
  process.exit(1);
}

async function main(): Promise<void> {
  const [name, rawArgs = "[]"] = process.argv.slice(2);
  if (!name) fail(`usage: invoke NAME 'JSON-ARRAY'\nnames: ${Object.keys(registry).join(", ")}`);
  const load = registry[name];
  if (!load) fail(`unknown function: ${name}`);
  let args: unknown;
  try {
    args = JSON.parse(rawArgs === "-" ? await readStdin() : rawArgs);
  } catch (e) {
    fail(`arguments are not JSON: ${e instanceof Error ? e.message : String(e)}`);
  }
  if (!Array.isArray(args)) fail("arguments must be a JSON array");
  // Some functions read text through a DOM (DOMParser, TextEncoder and friends): give them one.
  GlobalRegistrator.register({ url: "https://tovren.invalid/" });
  try {
    const fn = await load();
    const result = await fn(...args);
    process.stdout.write(JSON.stringify(result === undefined ? null : result) + "\n");
  } catch (e) {
    fail(e instanceof Error ? e.message : String(e));
  } finally {
    await GlobalRegistrator.unregister();
  }
}

void main().then(() => process.exit(process.exitCode ?? 0));
