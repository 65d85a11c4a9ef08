// The reading matter of a fetched page, taken without running it: the text blocks come from
// the ghost view's disarm step, the tables from patterns on the markup text (no DOM is built,
// so nothing of the page can run or load).
import { decodeHtmlText, disarmDocument, stripHtml } from "../ghost";
import type { DocTable } from "./document";

export interface PageText {
  title: string;
  text: string;
  headings: string[];
  tables: DocTable[];
}

const MAX_TABLES = 8;
const MAX_ROWS = 40;
const MAX_CELLS = 20;

const cellText = (html: string) => decodeHtmlText(stripHtml(html)).replace(/\s+/g, " ").trim();

/** The first tables of a page as rows of cell texts (header row first when there is one). */
export function pageTables(html: string): DocTable[] {
  const tables: DocTable[] = [];
  const tableRe = /<table\b[^>]*>([\s\S]*?)<\/table\s*>/gi;
  for (let m = tableRe.exec(html); m && tables.length < MAX_TABLES; m = tableRe.exec(html)) {
    const inner = m[1] ?? "";
    const caption = /<caption\b[^>]*>([\s\S]*?)<\/caption\s*>/i.exec(inner);
    const rows: string[][] = [];
    for (const row of inner.split(/<tr\b[^>]*>/i).slice(1, MAX_ROWS + 1)) {
      const cells = row
        .split(/<t[hd]\b[^>]*>/i)
        .slice(1, MAX_CELLS + 1)
        .map(cellText);
      if (cells.some(Boolean)) rows.push(cells);
    }
    if (rows.length > 1) tables.push({ caption: caption ? cellText(caption[1] ?? "") : "", rows });
  }
  return tables;
}

/** Title, text (one block a line), headings and tables of a page's markup. */
export function pageTextFromHtml(html: string, url: string): PageText {
  const disarmed = disarmDocument(html, url, url);
  return {
    title: disarmed.title,
    text: disarmed.blocks.map((b) => b.text).join("\n"),
    headings: disarmed.blocks
      .filter((b) => b.type === "h1" || b.type === "h2" || b.type === "h3")
      .map((b) => b.text),
    tables: pageTables(html),
  };
}
