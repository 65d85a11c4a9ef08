// The page's undo history of text editing, and how to let it go.
//
// Every word typed into a text field of the page is kept as an undo step for as long as the
// document lives. WebKit keeps them without a limit: each holds the edit and the text nodes it
// touched in the page's process, and an entry in the native process's undo stack. The browser
// page is one document for the whole session, so an address typed for every tab would keep
// growing both. The engine drops the whole history when a frame of the page closes its
// document; a detached empty frame is the one way a page has to ask for that.
import { whenIdle } from "./schedule";

/**
 * Drops the page's undo history (what Ctrl+Z in a text field could take back) now: one empty
 * frame is attached and removed at once. Not cheap (see forgetEditHistorySoon, which a
 * submission calls instead).
 */
export function forgetEditHistory(doc: Document | undefined = globalThis.document): void {
  const parent = doc?.body ?? doc?.documentElement;
  if (!doc || !parent) return;
  try {
    const frame = doc.createElement("iframe");
    frame.hidden = true;
    frame.setAttribute("aria-hidden", "true");
    frame.tabIndex = -1;
    parent.appendChild(frame);
    frame.remove();
  } catch {
    // no document to edit in
  }
}

// Attaching even an empty frame is not cheap: a document is made and closed (8-15 ms of the main
// thread in traces of headless Chromium). A submission asks for the drop after the frames that
// show what it changed instead of paying for it before them.
const FORGET_EARLIEST_MS = 250;
const FORGET_LATEST_MS = 1000;
let forgetting = false;

/**
 * Drops the page's undo history a moment later, once the page is idle after the frames that
 * show the submission (at most about a second later). Calls before it runs make one drop.
 */
export function forgetEditHistorySoon(doc: Document | undefined = globalThis.document): void {
  if (forgetting) return;
  forgetting = true;
  setTimeout(
    () =>
      whenIdle(() => {
        forgetting = false;
        forgetEditHistory(doc);
      }, FORGET_LATEST_MS),
    FORGET_EARLIEST_MS,
  );
}
