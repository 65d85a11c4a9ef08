// The research notebook's pure parts: the Markdown export's file name.

/**
 * The export name of a note: its title lower-cased, every run of characters other than a–z and
 * 0–9 turned into one "-", cut to 40 characters ("tovren-note" when nothing is left), + ".md".
 */
export function noteFileName(title: string): string {
  const stem = title
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .slice(0, 40);
  return (stem || "tovren-note") + ".md";
}
