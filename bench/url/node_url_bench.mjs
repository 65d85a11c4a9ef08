// Times Node's built-in WHATWG URL over the inputs in FILE ([{input, base}] JSON), the same work
// url_bench does: parse (against the base when there is one) and read back href.
// Prints the fastest pass as one line: "node: <ns per URL> ns/url (<n> urls, <failures> failures)".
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

// Warm up the JIT, then time single passes for at least 1.5 seconds and keep the fastest one:
// on a shared machine the minimum is the figure least disturbed by other work.
for (let i = 0; i < 20; i++) run();
let best = Infinity;
let failures = 0;
let sink = 0;
let passes = 0;
const deadline = process.hrtime.bigint() + 1_500_000_000n;
while (process.hrtime.bigint() < deadline || passes < 5) {
  const t0 = process.hrtime.bigint();
  const [t, f] = run();
  const dt = Number(process.hrtime.bigint() - t0);
  if (dt < best) best = dt;
  sink += t;
  failures = f;
  passes++;
}
const nsPerUrl = best / inputs.length;
console.log(`node: ${nsPerUrl.toFixed(1)} ns/url (${inputs.length} urls, ${failures} failures, checksum ${sink % 1000})`);
