import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { assessPhishing } from "../../lib/phishing";
import { LOCAL_ENGINE_LABEL, decodeHtmlText, disarmDocument, safeUrl, stripHtml } from "./disarm";

const REAL = resolve(import.meta.dirname, "../../../fixtures/real");
const bbc = readFileSync(resolve(REAL, "page-bbc-news-article.html"), "utf8");
const wikipedia = readFileSync(resolve(REAL, "page-wikipedia-article-new-zealand.html"), "utf8");

const PAGE = "https://news.example.org/world/story";
const disarm = (html: string, finalUrl = PAGE) =>
  disarmDocument(html, finalUrl, finalUrl, 0, 0, LOCAL_ENGINE_LABEL);
const para = (text: string) => `<p>${text}</p>`;
const LONG = "a sentence long enough to count as a paragraph";

describe("decodeHtmlText", () => {
  it.each([
    ["the five markup characters", "&lt;b&gt; &amp; &quot;x&quot; &#39;y&apos;", `<b> & "x" 'y'`],
    ["replacements apply in order, so &amp;lt; ends as <", "&amp;lt;p&amp;gt;", "<p>"],
    ["a no-break space made by &amp; is not decoded twice", "a&amp;nbsp;b", "a&nbsp;b"],
    ["names match in any case", "&LT;&Amp;&NBSP;&MDash;", "<& —"],
    [
      "dashes and ellipsis, named and numbered",
      "&mdash;&#8212;&ndash;&#8211;&hellip;&#8230;",
      "——––……",
    ],
    [
      "other decimal references become their character (from 127,000 a space)",
      "&#65;&#0233;&#128512;!",
      "Aé !",
    ],
    ["control and out-of-range numbers become a space", "a&#9;b&#31;c&#127000;d", "a b c d"],
    [
      "hexadecimal and unknown named references stay",
      "&#x41; &copy; &bogus;",
      "&#x41; &copy; &bogus;",
    ],
    ["a reference needs its semicolon", "&amp &#65", "&amp &#65"],
    ["white space collapses and the ends are trimmed", "  a \n\t b\u00a0 ", "a b"],
  ])("%s", (_why, input, want) => {
    expect(decodeHtmlText(input)).toBe(want);
  });
});

describe("stripHtml", () => {
  it.each([
    ["every tag becomes a space", "<p>one</p><p>two</p>", "one two"],
    ["a lone < with no > after it stays text", "1 < 2 and 3", "1 < 2 and 3"],
    ["a tag runs to the first >", "<a title='x>y'>z</a>", "y'>z"],
    ["entities are decoded after the tags are gone", "&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"],
    ["an empty pair of brackets is a tag too", "a<>b", "a b"],
  ])("%s", (_why, input, want) => {
    expect(stripHtml(input)).toBe(want);
  });
});

describe("safeUrl", () => {
  const base = "https://example.org/dir/page?x=1";
  it.each([
    ["a relative path resolves against the base", "../img/a.png", "https://example.org/img/a.png"],
    [
      "a protocol-relative address takes the base's scheme",
      "//cdn.example.net/a",
      "https://cdn.example.net/a",
    ],
    ["white space around the address is trimmed", "  /a b  ", "https://example.org/a%20b"],
    [
      "plain http is an address (images drop it later)",
      "http://example.com/",
      "http://example.com/",
    ],
    ["script addresses never pass", "javascript:alert(1)", null],
    ["in any case", " JavaScript:alert(1)", null],
    ["nor with a tab hidden in the scheme", "java\tscript:alert(1)", null],
    ["vbscript", "vbscript:msgbox", null],
    ["inline data", "data:text/html,<script>x</script>", null],
    ["blob", "blob:https://example.org/uuid", null],
    ["local files", "file:///etc/passwd", null],
    ["about pages", "about:blank", null],
    ["mail", "mailto:a@example.org", null],
    ["phone", "tel:+100", null],
    ["other schemes", "ftp://example.org/", null],
    ["empty text", "   ", null],
  ])("%s", (_why, input, want) => {
    expect(safeUrl(input, base)).toBe(want);
  });

  it("rejects what cannot be resolved", () => {
    expect(safeUrl("/relative", "not a url")).toBeNull();
    expect(safeUrl("https://a.example/", "not a url")).toBeNull();
    expect(safeUrl("/relative")).toBeNull();
  });
});

describe("disarmDocument on real pages", () => {
  it("keeps the article of a script-heavy news page and nothing of its scripts", () => {
    const doc = disarmDocument(
      bbc,
      "http://www.bbc.com/news/world-us-canada-33646167",
      "https://www.bbc.com/news/world-us-canada-33646167",
      3,
      120,
      LOCAL_ENGINE_LABEL,
    );
    expect(Object.keys(doc)).toEqual([
      "targetUrl",
      "finalUrl",
      "domain",
      "title",
      "siteDescription",
      "readingTime",
      "wordCount",
      "blocks",
      "images",
      "links",
      "metrics",
      "audit",
      "isolatedVia",
    ]);
    expect(doc.domain).toBe("www.bbc.com");
    expect(doc.title).toBe("Obama admits US gun laws are his 'biggest frustration' - BBC News");
    // The description attribute's value ends at its own closing quote.
    expect(doc.siteDescription).toBe("President Barack Obama tells the BBC his failure to pass");
    expect(doc.blocks).toContainEqual({
      type: "p",
      text:
        'President Barack Obama has admitted that his failure to pass "common sense gun safety ' +
        'laws" in the US is the greatest frustration of his presidency.',
    });
    expect(doc.blocks.find((b) => b.type === "h1")?.text).toBe(
      "Obama admits US gun laws are his 'biggest frustration'",
    );
    const allText = doc.blocks.map((b) => b.text).join("\n");
    expect(allText).not.toMatch(/function\s*\(|<script|window\.|\{\s*"/);
    expect(Object.keys(doc.metrics)).toEqual([
      "scriptsDisarmed",
      "framesAndObjectsPurged",
      "formsNeutralized",
      "cookiesDropped",
      "trollAndAdWidgetsStripped",
      "inlineHandlersScrubbed",
      "rawBytes",
      "latencyMs",
    ]);
    expect(doc.metrics.scriptsDisarmed).toBe(bbc.match(/<script\b/gi)?.length);
    expect(doc.metrics.scriptsDisarmed).toBeGreaterThan(100);
    expect(doc.metrics.framesAndObjectsPurged).toBeGreaterThanOrEqual(12);
    expect(doc.metrics.cookiesDropped).toBe(3);
    expect(doc.metrics.latencyMs).toBe(120);
    expect(doc.metrics.rawBytes).toBe(bbc.length);
    for (const img of doc.images) expect(img.src).toMatch(/^https:\/\//);
    for (const link of doc.links) {
      expect(link.href).toMatch(/^https?:\/\//);
      expect(link.label.length).toBeGreaterThanOrEqual(3);
      expect(link.isExternal).toBe(new URL(link.href).hostname !== "www.bbc.com");
    }
    expect(doc.audit.overallSafetyPosture).toBe("CLEAN_DISARMED");
    expect(doc.readingTime).toBe(Math.max(1, Math.ceil(doc.wordCount / 220)) + " min read");
  });

  it("caps a long encyclopedia article and keeps its images on https", () => {
    const url = "https://en.wikipedia.org/wiki/New_Zealand";
    const doc = disarmDocument(wikipedia, url, url, 0, 0, LOCAL_ENGINE_LABEL);
    expect(doc.title).toBe("New Zealand - Wikipedia");
    expect(doc.blocks).toHaveLength(85);
    expect(doc.blocks[0]).toEqual({ type: "h1", text: "New Zealand" });
    expect(doc.blocks.every((b) => b.text.length <= 1200)).toBe(true);
    expect(doc.images.length).toBe(8);
    for (const img of doc.images) expect(img.src).toMatch(/^https:\/\/upload\.wikimedia\.org\//);
    expect(doc.links).toHaveLength(24);
    expect(new Set(doc.links.map((l) => l.href)).size).toBe(24);
    // In-article links stay on the same host.
    expect(doc.links.some((l) => !l.isExternal && l.href.startsWith(url.slice(0, 30)))).toBe(true);
  });
});

describe("disarmDocument edge cases", () => {
  it("a page made only of scripts has no blocks and a posture from its address alone", () => {
    const html =
      "<html><head><script>document.title='x'</script></head><body><script src=a.js></script></body></html>";
    const clean = disarm(html);
    expect(clean.blocks).toEqual([]);
    expect(clean.title).toBe("news.example.org");
    expect(clean.wordCount).toBe(1);
    expect(clean.metrics.scriptsDisarmed).toBe(2);
    expect(clean.audit.overallSafetyPosture).toBe("CLEAN_DISARMED");

    const risky = disarm(html, "http://192.168.10.1/login");
    expect(risky.audit.phishing).toEqual(assessPhishing("http://192.168.10.1/login"));
    expect(risky.audit.overallSafetyPosture).toBe("HIGH_RISK_CONTAINED");
  });

  it.each([
    ["no phrase", [LONG], [], "CLEAN_DISARMED"],
    [
      "one set, however often",
      ["Never share your seed phrase, " + LONG, "a seed phrase again, " + LONG],
      ["Crypto / Seed-Phrase Harvesting Language"],
      "CAUTION_DISARMED",
    ],
    [
      "two sets in two paragraphs",
      ["Type your seed phrase here to continue", "Doctors hate this one simple trick today"],
      ["Crypto / Seed-Phrase Harvesting Language", "Rage-Bait / Clickbait Manipulation"],
      "HIGH_RISK_CONTAINED",
    ],
    [
      "a phrase inside a longer word does not count",
      ["The seed phrases of this garden are " + LONG, "Pseudoctors hate this, " + LONG],
      [],
      "CLEAN_DISARMED",
    ],
    [
      "punctuation around a phrase is no word",
      ["(100% GUARANTEED PROFIT!) " + LONG, "Call Microsoft Support: " + LONG],
      ["Fake Malware / Scareware Prompt", "Rage-Bait / Clickbait Manipulation"],
      "HIGH_RISK_CONTAINED",
    ],
  ])("scam language: %s", (_why, paragraphs, flags, posture) => {
    const doc = disarm(paragraphs.map(para).join(""));
    expect(doc.audit.scamAndRageBaitFlags).toEqual(flags);
    expect(doc.audit.overallSafetyPosture).toBe(posture);
  });

  it("reads scam phrases in the title and description too", () => {
    const doc = disarm(
      '<title>Your computer is infected</title><meta content="Urgent airdrop now" name=description>',
    );
    expect(doc.siteDescription).toBe("Urgent airdrop now");
    expect(doc.audit.scamAndRageBaitFlags).toEqual([
      "Crypto / Seed-Phrase Harvesting Language",
      "Fake Malware / Scareware Prompt",
    ]);
  });

  it("cuts a body without block elements into at most 12 paragraphs of at most 480", () => {
    const words = Array.from({ length: 1000 }, (_, i) => `word${i % 10}`).join(" ");
    expect(words.length).toBeGreaterThan(5000);
    const doc = disarm(`<body><div>${words}</div><span>${words}</span></body>`);
    expect(doc.blocks.length).toBe(12);
    for (const b of doc.blocks) {
      expect(b.type).toBe("p");
      expect(b.text.length).toBeLessThanOrEqual(480);
      expect(b.text).toBe(b.text.trim());
    }
    // Pieces end at white space: no word is split.
    expect(doc.blocks.every((b) => /^word\d( word\d)*$/.test(b.text))).toBe(true);
  });

  it("leaves short or missing body text alone and falls back to the whole copy", () => {
    expect(disarm("<body><div>tiny</div></body>").blocks).toEqual([]);
    expect(disarm("<div>" + LONG + "</div>").blocks).toEqual([{ type: "p", text: LONG }]);
  });

  it("keeps only links that can be followed, resolved against the final address", () => {
    const doc = disarm(
      [
        '<a href="javascript:alert(1)">Run the script</a>',
        '<a href="#comments">Jump to comments</a>',
        '<a href="../sport/match">Match report</a>',
        '<a href="https://other.example.com/x"><b>Other</b> site</a>',
        '<a href="/sport/../sport/match">Same report again</a>',
        '<a href="mailto:desk@example.org">Mail the desk</a>',
        '<a href="/x">ab</a>',
        "<a>No address</a>",
      ].join(""),
    );
    expect(doc.links).toEqual([
      { href: "https://news.example.org/sport/match", label: "Match report", isExternal: false },
      { href: "https://other.example.com/x", label: "Other site", isExternal: true },
    ]);
  });

  it("keeps https content images only, each once", () => {
    const doc = disarm(
      [
        '<img src="/img/user-avatar.png" alt="me">',
        '<img src="http://cdn.example.org/plain.jpg" alt="plain">',
        '<img src="https://t.example.com/pixel.gif">',
        '<img src="/img/chart.png" alt="Chart &amp; table">',
        "<img src='/img/chart.png' alt=again>",
        '<img src="data:image/png;base64,AAAA">',
        '<img data-src="/lazy.png">',
        "<img src=https://cdn.example.org/avatars/face.jpg>",
      ].join(""),
    );
    expect(doc.images).toEqual([
      { src: "https://news.example.org/img/chart.png", alt: "Chart & table" },
      // "avatars" is not the word avatar.
      { src: "https://cdn.example.org/avatars/face.jpg", alt: "" },
    ]);
  });

  it("keeps one block for paragraphs whose first 120 characters match in any case", () => {
    const head = "x".repeat(60) + " Same Opening Words Here ".padEnd(60, "y");
    const doc = disarm(para(head + " first ending") + para(head.toUpperCase() + " second"));
    expect(doc.blocks).toEqual([{ type: "p", text: head + " first ending" }]);
  });

  it("types blocks, skips too short ones, takes nested elements once and cuts long text", () => {
    const doc = disarm(
      [
        "<h1>Hi</h1>",
        "<h2>Section heading</h2>",
        "<h3>" + "h".repeat(181) + "</h3>",
        "<p>short paragraph</p>",
        "<ul><li><p>" + LONG + " inside a list item</p></li></ul>",
        "<blockquote>" + LONG + " quoted</blockquote>",
        "<pre>const x = 1; // " + LONG + "</pre>",
        "<P CLASS=x>" + "w ".repeat(700) + "</P>",
      ].join(""),
    );
    expect(doc.blocks.map((b) => b.type)).toEqual(["h2", "li", "blockquote", "code", "p"]);
    expect(doc.blocks[1]?.text).toBe(LONG + " inside a list item");
    expect(doc.blocks[4]?.text).toHaveLength(1200);
  });

  it("counts what it takes out", () => {
    const html = [
      "<script>a</script><SCRIPT src=b></SCRIPT><scripts>",
      "<iframe src=x></iframe><frameset><frame><object></object><embed/><applet><portal>",
      "<form><FORM><formation>",
      '<div onclick="x" onMouseOver = "y" data-on="z" one=1 ondragstart="w">',
      '<div id="disqus_thread"></div><script src="//cdn.taboola.com/x"></script>',
      '<script src="https://www.googletagmanager.com/gtm.js"></script>',
    ].join("");
    const m = disarm(html, PAGE).metrics;
    expect(m.scriptsDisarmed).toBe(4);
    expect(m.framesAndObjectsPurged).toBe(7);
    expect(m.formsNeutralized).toBe(3);
    expect(m.inlineHandlersScrubbed).toBe(3);
    expect(m.trollAndAdWidgetsStripped).toBeGreaterThanOrEqual(3);
  });

  it("finds the description in either attribute order and falls back to og:description", () => {
    const cases: [string, string][] = [
      ['<meta name="description" content="Plain &amp; simple">', "Plain & simple"],
      ["<meta content='Reversed order' name='Description'>", "Reversed order"],
      [
        '<meta name="description" content=""><meta property="og:description" content="Open graph">',
        "Open graph",
      ],
      [
        '<meta property="og:description" content="Second"><meta name=description content=First>',
        "First",
      ],
      ['<meta name="description" content="It\'s quoted">', "It's quoted"],
      ["<meta name=keywords content=a,b>", ""],
    ];
    for (const [html, want] of cases) expect(disarm(html).siteDescription, html).toBe(want);
    expect(
      disarm(`<meta name=description content="${"d".repeat(300)}">`).siteDescription,
    ).toHaveLength(280);
    expect(disarm(`<title>${"t".repeat(200)}</title>`).title).toHaveLength(160);
  });
});

// Inputs written to get markup or script through. Whatever survives is plain text in a record
// (rendered later as text); these rows check that nothing executable survives as a block, image
// or link, and that no input makes the step fail or hang.
describe("hostile input", () => {
  const rows: { why: string; html: string; check: (d: ReturnType<typeof disarm>) => void }[] = [
    {
      why: "a script split across tags: the inner element goes, the rest is plain text",
      html: "<scr<script>x</script>ipt>alert(1)</script>" + para(LONG),
      check: (d) => {
        expect(d.blocks).toEqual([{ type: "p", text: LONG }]);
        expect(d.metrics.scriptsDisarmed).toBe(1);
      },
    },
    {
      why: "a script inside a comment is deleted with the comment",
      html: "<!-- <script>alert(1)</script> -->" + para(LONG),
      check: (d) => expect(d.blocks).toEqual([{ type: "p", text: LONG }]),
    },
    {
      why: "a script inside an attribute value is only text of a tag",
      html: `<p title="<script>alert(1)</script>">${LONG}</p>`,
      check: (d) => expect(d.blocks.map((b) => b.text).join()).not.toContain("script"),
    },
    {
      why: "entities that decode to markup stay text: the block says <script>",
      html: para("&lt;script&gt;alert(1)&lt;/script&gt; " + LONG),
      check: (d) => expect(d.blocks[0]?.text).toBe("<script>alert(1)</script> " + LONG),
    },
    {
      why: "an img with an error handler is counted and its script never kept",
      html: `<img src=x onerror="alert(1)">${para(LONG)}`,
      check: (d) => {
        expect(d.metrics.inlineHandlersScrubbed).toBe(1);
        expect(d.images).toEqual([{ src: "https://news.example.org/world/x", alt: "" }]);
        expect(JSON.stringify(d)).not.toContain("onerror");
      },
    },
    {
      why: "unclosed tags contribute nothing and break nothing after them",
      html: "<p>never closed <h1>still open <a href=/x>dangling" + "<title>no end",
      check: (d) => {
        expect(d.title).toBe("news.example.org");
        expect(d.links).toEqual([]);
        expect(d.blocks).toEqual([{ type: "p", text: "never closed still open dangling no end" }]);
      },
    },
    {
      why: "an unterminated comment hides nothing that follows it",
      html: para(LONG) + "<!-- open " + para("second " + LONG),
      check: (d) => expect(d.blocks).toHaveLength(2),
    },
    {
      why: "an entity-encoded javascript scheme is not decoded: it reads as a relative https path",
      html: '<a href="&#106;avascript:alert(1)">Click here now</a>',
      check: (d) => {
        expect(d.links).toHaveLength(1);
        expect(d.links[0]?.href).toMatch(/^https:\/\/news\.example\.org\/world\/&/);
      },
    },
    {
      why: "a style element's text never becomes a block",
      html: "<style>p{color:red}</style><p><style>.a{}</style>" + LONG + "</p>",
      check: (d) => expect(d.blocks).toEqual([{ type: "p", text: LONG }]),
    },
  ];
  it.each(rows)("$why", ({ html, check }) => check(disarm(html)));

  it("finishes a 5 MB single line and thousands of unclosed tags quickly", () => {
    const line = ("lorem ipsum ".repeat(40) + "<b>bold</b> ").repeat(10_200);
    expect(line.length).toBeGreaterThan(5_000_000);
    const one = disarm(`<body>${line}</body>`);
    expect(one.blocks).toHaveLength(12);

    const noSpace = "x".repeat(5_000_000);
    // No white space anywhere: the only piece is the last 480 characters, closed by the end.
    expect(disarm(noSpace).blocks).toEqual([{ type: "p", text: "x".repeat(480) }]);

    const unclosed = "<p><a><title><script><!--<".repeat(100_000);
    const d = disarm(unclosed + "<" + "z".repeat(100_000));
    expect(d.blocks).toEqual([{ type: "p", text: "z".repeat(480) }]);
    expect(d.metrics.scriptsDisarmed).toBe(100_000);
  });
});
