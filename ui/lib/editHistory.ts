// The page's undo history of text editing, and how to let it go.
//
// Every word typed into a text field of the page is kept as an undo step for as long as the
// document lives. WebKit keeps them without a limit: each holds the edit and the text nodes it
// touched in the page's process, and an entry in the native process's undo stack. The browser
// page is one document for the whole session, so an address typed for every tab would keep
// growing both. The engine drops the whole history when a frame of the page closes its
// document; a detached empty frame is the one way a page has to ask for that.

/**
 * Drops the page's undo history (what Ctrl+Z in a text field could take back). Cheap: one
 * empty frame is attached and removed at once. Call it when the edits are done with, such as
 * an address submitted from the address field.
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
