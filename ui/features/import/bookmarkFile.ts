// Netscape bookmark files (the HTML that every browser exports), read locally.

export interface FileBookmark {
  title: string;
  url: string;
  folder: string;
  sourceBrowser: string;
}

export interface BookmarkFileImport {
  bookmarks: FileBookmark[];
  notice: string;
}

/** At most this many links are taken from one file. */
export const BOOKMARK_FILE_CAP = 500;

// `<DT>`, optional white space, then an anchor with an HREF in double or single quotes. The link
// text runs to its `</A>` but never into the next entry, so one unclosed anchor cannot swallow
// the links after it.
const LINK =
  /<DT>\s*<A\s[^>]*?\bHREF=(?:"([^"]*)"|'([^']*)')[^>]*>((?:(?!<\/A>|<DT>)[\s\S])*)<\/A>/gi;

export function importBookmarkFile(html: string, fileName: string): BookmarkFileImport {
  const bookmarks: FileBookmark[] = [];
  for (const m of html.matchAll(LINK)) {
    if (bookmarks.length >= BOOKMARK_FILE_CAP) break;
    const url = m[1] ?? m[2] ?? "";
    if (!/^https?:/i.test(url)) continue;
    const text = (m[3] ?? "").replace(/<[^>]*>/g, "").trim();
    bookmarks.push({
      title: text || url,
      url,
      folder: "Imported HTML",
      sourceBrowser: "Bookmarks File",
    });
  }
  const notice =
    bookmarks.length > 0
      ? `Imported ${bookmarks.length} bookmarks from "${fileName}"!`
      : "Could not find standard Netscape/HTML bookmark links in that file.";
  return { bookmarks, notice };
}
