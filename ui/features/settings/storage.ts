// Local storage that never throws: a blocked or full storage reads as empty and drops writes.

export function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: unknown): void {
  try {
    window.localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Ignored: the list stays in page memory.
  }
}

/**
 * Starts a download of a text file built in the page. A data: address, not a blob: one: the
 * desktop engine drops the download name of a blob: address made by the browser's own pages and
 * saves nothing.
 */
export function downloadText(fileName: string, text: string, type: string): void {
  const a = document.createElement("a");
  a.href = "data:" + type.replace(/;+$/, "") + "," + encodeURIComponent(text);
  a.download = fileName;
  a.rel = "noopener";
  document.body.appendChild(a);
  a.click();
  a.remove();
}
