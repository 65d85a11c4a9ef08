// What the content area's error card says for each kind of failed load, and what its button
// does. A "crashed" tab has lost its web view with the process that drew it: there is nothing
// to reload in place, so its button only takes the card away and the placement that follows
// creates a fresh view on the same address.

export interface LoadErrorCard {
  heading: string;
  /** A sentence shown under the address, before the native side's own message; may be empty. */
  explanation: string;
  action: string;
  /** True when the button asks the existing view to reload; false when a new view is placed. */
  reloadsView: boolean;
}

const CRASHED: LoadErrorCard = {
  heading: "This page stopped working",
  explanation: "Your other tabs are not affected.",
  action: "Reload",
  reloadsView: false,
};

const UNREACHABLE: LoadErrorCard = {
  heading: "This page could not be shown",
  explanation: "",
  action: "Try Again",
  reloadsView: true,
};

export function loadErrorCard(kind: string): LoadErrorCard {
  return kind === "crashed" ? CRASHED : UNREACHABLE;
}
