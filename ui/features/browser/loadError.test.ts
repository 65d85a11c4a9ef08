import { describe, expect, it } from "vitest";
import { loadErrorCard } from "./loadError";

describe("loadErrorCard", () => {
  it.each([
    // The view died with its process: a new one is placed, the old one cannot reload.
    ["crashed", "This page stopped working", "Reload", false],
    // The view is alive and shows nothing: it reloads in place.
    ["network", "This page could not be shown", "Try Again", true],
    ["tls", "This page could not be shown", "Try Again", true],
    ["http", "This page could not be shown", "Try Again", true],
    ["blocked", "This page could not be shown", "Try Again", true],
    // A kind this page does not know yet reads like an unreachable page.
    ["something-new", "This page could not be shown", "Try Again", true],
  ])("%s", (kind, heading, action, reloadsView) => {
    const card = loadErrorCard(kind);
    expect([card.heading, card.action, card.reloadsView]).toEqual([heading, action, reloadsView]);
  });
});
