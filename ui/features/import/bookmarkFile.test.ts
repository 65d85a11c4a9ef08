import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { importBookmarkFile } from "./bookmarkFile";

describe("importBookmarkFile", () => {
  it("reads a real Chromium export, nested folders included", () => {
    const html = readFileSync(
      new URL("../../../fixtures/real/netscape-bookmarks-chromium-nested.html", import.meta.url),
      "utf8",
    );
    const r = importBookmarkFile(html, "bookmarks.html");
    expect(r.bookmarks[0]).toEqual({
      title: "jabber.org - the original XMPP instant messaging service",
      url: "http://www.jabber.org/",
      folder: "Imported HTML",
      sourceBrowser: "Bookmarks File",
    });
    expect(r.bookmarks[1]).toMatchObject({
      title: "Regex Crossword",
      url: "https://regexcrossword.com/",
    });
    expect(r.bookmarks.length).toBe(html.match(/<DT><A HREF="https?:/g)!.length);
    expect(r.notice).toBe(`Imported ${r.bookmarks.length} bookmarks from "bookmarks.html"!`);
  });

  it("600 links: the first 500 web links, other schemes not counted", () => {
    const links = Array.from({ length: 600 }, (_, i) =>
      i % 100 === 0
        ? `<DT><A HREF="javascript:void(${i})">js ${i}</A>`
        : `<DT><A HREF="https://site.example/${i}">Link ${i}</A>`,
    );
    const r = importBookmarkFile(`<DL><p>\n${links.join("\n")}\n</DL>`, "many.htm");
    expect(r.bookmarks).toHaveLength(500);
    expect(r.bookmarks[0]!.url).toBe("https://site.example/1");
    // 500 accepted links reach index 504 (indices 0, 100, ... 500 are script links).
    expect(r.bookmarks[499]!.url).toBe("https://site.example/505");
  });

  it.each<[string, string, { title: string; url: string }[]]>([
    [
      "single quotes and lower case",
      "<dt>\n  <a add_date='1' href='HTTP://A.example/'>A</a>",
      [{ title: "A", url: "HTTP://A.example/" }],
    ],
    [
      "tags in the text are removed, entities kept as written",
      '<DT><A HREF="https://b.example/"> <b>Fish</b> &amp; Chips </A>',
      [{ title: "Fish &amp; Chips", url: "https://b.example/" }],
    ],
    [
      "an empty title is the URL",
      '<DT><A HREF="https://c.example/"></A>',
      [{ title: "https://c.example/", url: "https://c.example/" }],
    ],
    ["an anchor outside a DT is not a bookmark", '<p><A HREF="https://d.example/">D</A>', []],
    [
      "an unclosed anchor does not swallow the next",
      '<DT><A HREF="https://e.example/">E\n<DT><A HREF="https://f.example/">F</A>',
      [{ title: "F", url: "https://f.example/" }],
    ],
  ])("%s", (_why, html, expected) => {
    expect(importBookmarkFile(html, "f.html").bookmarks).toEqual(
      expected.map((b) => ({ ...b, folder: "Imported HTML", sourceBrowser: "Bookmarks File" })),
    );
  });

  it("a file without links", () => {
    expect(importBookmarkFile("<html><body>hello</body></html>", "x.html")).toEqual({
      bookmarks: [],
      notice: "Could not find standard Netscape/HTML bookmark links in that file.",
    });
  });
});
