// Pattern scanning over HTML text, without a DOM. Every helper here has the meaning of a plain
// case-insensitive regular expression (given above it), but runs in time linear in the text:
// hostile pages (thousands of unclosed tags, a "<" with no ">" after it) would make those
// expressions backtrack quadratically. Names match in any case, as in a /i pattern.

// A search for a fixed text (in any case) that remembers its last answer, for scans that only
// move forward.
class ForwardFinder {
  private from = -1;
  private at = -1;
  private readonly re: RegExp;
  constructor(
    private readonly text: string,
    needle: string,
  ) {
    this.re = new RegExp(needle.replace(/[/]/g, "\\/"), "gi");
  }
  next(from: number): number {
    if (this.from >= 0 && from >= this.from && (this.at === -1 || this.at >= from)) return this.at;
    this.from = from;
    this.re.lastIndex = from;
    this.at = this.re.exec(this.text)?.index ?? -1;
    return this.at;
  }
}

/** One match of an element or tag pattern. */
export interface TagMatch {
  /** Lower-cased element name. */
  name: string;
  /** Index of "<". */
  start: number;
  /** Index just after the opening tag's ">". */
  openEnd: number;
  /** Index of the closing tag ("</name>"), or of the end of the match for a bare tag. */
  closeStart: number;
  /** Index just after the whole match. */
  end: number;
}

function starts(names: readonly string[]): RegExp {
  return new RegExp(`<(${names.join("|")})(?![a-z0-9_])`, "gi");
}

/**
 * Elements `<(names)\b[^>]*>[\s\S]*?<\/\1>` (any case), left to right; an element inside a
 * matched one is not matched again.
 */
export function* elements(text: string, names: readonly string[]): Generator<TagMatch> {
  const open = starts(names);
  const gt = new ForwardFinder(text, ">");
  const closers = new Map(names.map((n) => [n, new ForwardFinder(text, `</${n}>`)]));
  let m: RegExpExecArray | null;
  while ((m = open.exec(text)) !== null) {
    const name = (m[1] as string).toLowerCase();
    const start = m.index;
    const end = gt.next(start + 1 + name.length);
    if (end === -1) return; // no later start has a ">" after it either
    const close = (closers.get(name) as ForwardFinder).next(end + 1);
    if (close === -1) {
      open.lastIndex = start + 1;
      continue;
    }
    const after = close + name.length + 3;
    yield { name, start, openEnd: end + 1, closeStart: close, end: after };
    open.lastIndex = after;
  }
}

/**
 * Opening tags `<(names)\b[^>]*>` (any case), left to right; with `selfClosing`, only those
 * written `<(names)\b[^>]*\/>`.
 */
export function* tags(
  text: string,
  names: readonly string[],
  selfClosing = false,
): Generator<TagMatch> {
  const open = starts(names);
  const gt = new ForwardFinder(text, ">");
  let m: RegExpExecArray | null;
  while ((m = open.exec(text)) !== null) {
    const name = (m[1] as string).toLowerCase();
    const start = m.index;
    const nameEnd = start + 1 + name.length;
    const end = gt.next(nameEnd);
    if (end === -1) return;
    if (selfClosing && (end - 1 < nameEnd || text.charCodeAt(end - 1) !== 0x2f)) {
      open.lastIndex = start + 1;
      continue;
    }
    yield { name, start, openEnd: end + 1, closeStart: end + 1, end: end + 1 };
    open.lastIndex = end + 1;
  }
}

/** Comments `<!--[\s\S]*?-->`, left to right. */
export function* comments(text: string): Generator<TagMatch> {
  let from = 0;
  for (;;) {
    const start = text.indexOf("<!--", from);
    if (start === -1) return;
    const close = text.indexOf("-->", start + 4);
    if (close === -1) return; // no later comment is closed either
    yield { name: "!--", start, openEnd: start + 4, closeStart: close, end: close + 3 };
    from = close + 3;
  }
}

/** The text with the given matches (in order, disjoint) deleted. */
export function cut(text: string, matches: Iterable<TagMatch>): string {
  let keep = "";
  let at = 0;
  for (const m of matches) {
    keep += text.slice(at, m.start);
    at = m.end;
  }
  return at === 0 ? text : keep + text.slice(at);
}

/** `text.replace(/<[^>]*>/g, " ")`. */
export function tagsToSpaces(text: string): string {
  let at = text.indexOf("<");
  if (at === -1) return text;
  const out: string[] = [];
  let from = 0;
  while (at !== -1) {
    const end = text.indexOf(">", at + 1);
    if (end === -1) break; // an unclosed "<" stays, and so does every later one
    out.push(text.slice(from, at), " ");
    from = end + 1;
    at = text.indexOf("<", from);
  }
  out.push(text.slice(from));
  return out.join("");
}

/**
 * The attributes of an opening tag's text (what follows the element name, up to its ">"), as
 * an HTML tokenizer reads them: names lower-cased, values double-, single- or unquoted, the
 * first of repeated names kept. A value never leaves its quotes, so `alt="x src=y"` holds no src.
 */
export function attributes(tagText: string): Map<string, string> {
  const out = new Map<string, string>();
  const re = /([^\s"'<>/=]+)(?:\s*=\s*(?:"([^"]*)(?:"|$)|'([^']*)(?:'|$)|([^\s>]*)))?|[\s\S]/g;
  let m: RegExpExecArray | null;
  while ((m = re.exec(tagText)) !== null) {
    const name = m[1];
    if (name === undefined) continue;
    const key = name.toLowerCase();
    if (!out.has(key)) out.set(key, m[2] ?? m[3] ?? m[4] ?? "");
  }
  return out;
}

/**
 * The matches of `/[\s\S]{1,size}(?:\s|$)/g` in text whose only white space is " " (stripped
 * text), at most `limit` of them.
 */
export function pieces(text: string, size: number, limit: number): string[] {
  const out: string[] = [];
  const n = text.length;
  let p = 0;
  while (p < n && out.length < limit) {
    // Within reach of the end, the greedy run takes the whole rest and "$" closes it.
    if (n - p <= size) {
      out.push(text.slice(p));
      break;
    }
    // Otherwise the longest run followed by a space, the space included.
    const space = text.lastIndexOf(" ", p + size);
    if (space >= p + 1) {
      out.push(text.slice(p, space + 1));
      p = space + 1;
      continue;
    }
    // No match starts here; skip every start whose window still sees neither a space nor the end.
    const next = text.indexOf(" ", p + size + 1);
    p = Math.max(p + 1, Math.min(next === -1 ? n : next - size, n - size));
  }
  return out;
}
