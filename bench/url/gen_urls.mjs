// Writes a deterministic list of realistic URLs as JSON ([{input, base}], base null when absolute).
// Usage: node gen_urls.mjs COUNT SEED > urls.json
// The mix follows what a browser parses all day: page links with paths and queries, tracking
// parameters, relative links resolved against the page, a few IDN hosts, IP literals, ports,
// credentials, data:/mailto:/file: URLs and some sloppy input (case, spaces, backslashes).

const count = Number(process.argv[2] ?? 10000);
let seed = Number(process.argv[3] ?? 42) >>> 0;

// mulberry32: small, seedable and the same on every platform.
function random() {
  seed = (seed + 0x6d2b79f5) >>> 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (a) => a[Math.floor(random() * a.length)];
const int = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));
const chance = (p) => random() < p;

const words = ['news', 'shop', 'blog', 'docs', 'api', 'static', 'cdn', 'mail', 'search', 'video', 'maps',
  'account', 'login', 'images', 'assets', 'help', 'support', 'forum', 'wiki', 'media', 'app', 'data'];
const names = ['example', 'wikipedia', 'github', 'mozilla', 'openstreetmap', 'archive', 'bbc', 'nytimes',
  'stackoverflow', 'reddit', 'duckduckgo', 'kernel', 'debian', 'rust-lang', 'python', 'npmjs', 'w3',
  'whatwg', 'tovren', 'weather', 'bank-of-somewhere', 'my-long-company-name', 'a1b2c3'];
const tlds = ['com', 'org', 'net', 'de', 'co.uk', 'io', 'fr', 'jp', 'dev', 'info', 'com.au', 'nl'];
const idn = ['bücher.de', 'пример.рф', 'münchen.de', '例え.jp', 'español.com', 'straße.de', 'ελλάδα.gr'];
const segs = ['index.html', 'wiki', 'Main_Page', 'article', '2024', '05', 'products', 'item', 'view', 'u',
  'search', 'static', 'js', 'app.min.js', 'style.css', 'img', 'photo.jpg', 'v1', 'users', 'repos',
  'issues', 'pull', 'commits', 'en-US', 'docs', 'Web', 'API', 'URL', 'path with space', 'caf\u00e9',
  '%7Euser', 'a%2Fb', '..', '.', 'Ümlaut'];
const keys = ['q', 'id', 'page', 'lang', 'ref', 'utm_source', 'utm_medium', 'utm_campaign', 'sort', 's',
  'v', 't', 'session', 'redirect', 'fbclid', 'gclid', 'format', 'limit', 'offset', 'token'];

function host() {
  const r = random();
  if (r < 0.03) return pick(idn);
  if (r < 0.05) return `${int(1, 223)}.${int(0, 255)}.${int(0, 255)}.${int(1, 254)}`;
  if (r < 0.06) return `[2001:db8::${int(1, 0xffff).toString(16)}]`;
  if (r < 0.07) return 'localhost';
  const sub = chance(0.6) ? `${pick(['www', ...words])}.` : '';
  return `${sub}${pick(names)}.${pick(tlds)}`;
}

function path() {
  const n = int(0, 5);
  let p = '';
  for (let i = 0; i < n; i++) p += `/${pick(segs)}`;
  if (chance(0.3)) p += '/';
  return p || '/';
}

function query() {
  if (!chance(0.45)) return '';
  const n = int(1, 5);
  const parts = [];
  for (let i = 0; i < n; i++) {
    let v = pick([String(int(0, 99999)), pick(words), `${pick(words)}+${pick(words)}`, `${pick(names)}%20${pick(words)}`,
      Math.floor(random() * 2 ** 52).toString(36), 'a b', 'x"y', "it's", 'en-GB', '%E2%9C%93']);
    parts.push(`${pick(keys)}=${v}`);
  }
  return `?${parts.join('&')}`;
}

function fragment() {
  return chance(0.15) ? `#${pick(['top', 'section-2', 'comments', 'L10-L20', 'Hist\u00f3ria', ''])}` : '';
}

function absolute() {
  const r = random();
  if (r < 0.02) return `mailto:${pick(words)}@${pick(names)}.${pick(tlds)}`;
  if (r < 0.03) return `data:text/plain;base64,${Math.floor(random() * 2 ** 52).toString(36)}`;
  if (r < 0.04) return `file:///home/user${path()}`;
  if (r < 0.05) return `javascript:void(0)`;
  let scheme = chance(0.85) ? 'https' : pick(['http', 'ws', 'wss', 'ftp']);
  if (chance(0.03)) scheme = scheme.toUpperCase();
  let auth = host();
  if (chance(0.05)) auth = `${pick(words)}:${pick(words)}@${auth}`;
  if (chance(0.06)) auth += `:${pick([80, 443, 8080, 3000, 8443, 21])}`;
  let url = `${scheme}://${auth}${path()}${query()}${fragment()}`;
  if (chance(0.02)) url = `  ${url} `;
  if (chance(0.01)) url = url.replace('://', ':\\\\');
  return url;
}

function relative() {
  return pick([
    () => path(),
    () => `${pick(segs)}${query()}`,
    () => `../${pick(segs)}/${pick(segs)}`,
    () => `//${host()}${path()}`,
    () => `${query() || '?x=1'}`,
    () => `#${pick(words)}`,
    () => `./${pick(segs)}${fragment()}`,
  ])();
}

const out = [];
for (let i = 0; i < count; i++) {
  if (chance(0.2)) {
    out.push({ input: relative(), base: `https://${host()}${path()}` });
  } else {
    out.push({ input: absolute(), base: null });
  }
}
process.stdout.write(JSON.stringify(out));
