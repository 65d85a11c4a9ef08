// Times Node's built-in WHATWG URL over the inputs in FILE ([{input, base}] JSON), the same work
// url_bench does: parse (against the base when there is one) and read back href.
// Prints one line: "node: <ns per URL> ns/url (<n> urls, <failures> failures)".
import { readFileSync } from 'node:fs';

const cases = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const inputs = cases.map((c) => c.input);
const bases = cases.map((c) => c.base ?? undefined);

function run() {
  let total = 0;
  let failures = 0;
  for (let i = 0; i < inputs.length; i++) {
    try {
      total += new URL(inputs[i], bases[i]).href.length;
    } catch {
      failures++;
    }
  }
  return [total, failures];
}

// Warm up the JIT, then time whole passes for at least a second.
for (let i = 0; i < 20; i++) run();
let passes = 0;
let failures = 0;
let sink = 0;
const start = process.hrtime.bigint();
let elapsed = 0n;
while (elapsed < 1_000_000_000n || passes < 5) {
  const [t, f] = run();
  sink += t;
  failures = f;
  passes++;
  elapsed = process.hrtime.bigint() - start;
}
const nsPerUrl = Number(elapsed) / (passes * inputs.length);
console.log(`node: ${nsPerUrl.toFixed(1)} ns/url (${inputs.length} urls, ${failures} failures, checksum ${sink % 1000})`);
