// RFC 4180 reader, lenient the way password exports need it.
// https://www.rfc-editor.org/rfc/rfc4180#section-2

/**
 * Splits CSV text into rows of fields.
 * - A leading byte-order mark is dropped.
 * - Fields are separated by commas. A double quote opens a quoted part anywhere in a field (not
 *   only at its start); inside it, two double quotes stand for one and a lone one closes it.
 * - CR LF, LF or CR ends a row outside quotes; inside quotes they are part of the field.
 * - A last row without a line end still counts.
 * - Rows whose fields are all blank (empty or white space) are dropped.
 */
export function parseCsv(text: string): string[][] {
  const src = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  const rows: string[][] = [];
  let row: string[] = [];
  let field = "";
  let quoted = false;

  const endRow = () => {
    row.push(field);
    if (row.some((f) => f.trim() !== "")) rows.push(row);
    row = [];
    field = "";
  };

  for (let i = 0; i < src.length; i++) {
    const c = src[i];
    if (quoted) {
      if (c === '"') {
        if (src[i + 1] === '"') {
          field += '"';
          i++;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
    } else if (c === '"') {
      quoted = true;
    } else if (c === ",") {
      row.push(field);
      field = "";
    } else if (c === "\r" || c === "\n") {
      if (c === "\r" && src[i + 1] === "\n") i++;
      endRow();
    } else {
      field += c;
    }
  }
  // The last row, with or without a line end (an empty one is dropped as blank).
  endRow();
  return rows;
}
