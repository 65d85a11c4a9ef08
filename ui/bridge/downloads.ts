// Files the browser's own pages make themselves (studio images, QR codes, captures, recordings,
// notes, exported skills) saved as downloads. Inside the desktop shell the native side saves the
// page's blob into the download folder like any other download, so it shows in the downloads
// list; the engine would not follow the page's own <a download> there. Elsewhere the browser's
// <a download> does it.
import { onDownload } from "./events";
import { invokeNative, isNativeShell } from "./native";

/** How long a blob handed to the native side stays readable when no final event comes. */
const KEEP_FOR_NATIVE_MS = 10 * 60_000;
/** How long a blob handed to the browser's own download stays readable. */
const KEEP_FOR_ANCHOR_MS = 10_000;

function clickDownload(url: string, fileName: string): void {
  const a = document.createElement("a");
  a.href = url;
  a.download = fileName;
  a.rel = "noopener";
  document.body.appendChild(a);
  a.click();
  a.remove();
}

/**
 * Saves `blob` as a download named `fileName` (the native side keeps only the name's last
 * segment and never overwrites: a taken name becomes "name (1).ext"). Resolves false when the
 * desktop shell refused or failed to start it; never rejects.
 */
export async function saveDownload(blob: Blob, fileName: string): Promise<boolean> {
  const url = URL.createObjectURL(blob);
  if (!isNativeShell()) {
    clickDownload(url, fileName);
    setTimeout(() => URL.revokeObjectURL(url), KEEP_FOR_ANCHOR_MS);
    return true;
  }
  // The native side reads the blob while the download runs: it stays until that ends.
  let released = false;
  const release = () => {
    if (released) return;
    released = true;
    off();
    clearTimeout(timer);
    URL.revokeObjectURL(url);
  };
  const off = onDownload((e) => {
    if (e.url === url && e.state !== "running") release();
  });
  const timer = setTimeout(release, KEEP_FOR_NATIVE_MS);
  try {
    await invokeNative<string>("save_page_download", { url, fileName });
    return true;
  } catch {
    release();
    return false;
  }
}
