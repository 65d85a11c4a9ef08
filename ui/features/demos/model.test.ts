import { describe, expect, it } from "vitest";
import {
  filterCookies,
  filterHistory,
  historyAction,
  SAMPLE_COOKIES,
  SAMPLE_HISTORY,
} from "./model";

describe("demonstration dialogs", () => {
  it.each([
    ["", 5],
    ["DOUBLECLICK", 1],
    ["tovren", 3],
    ["_fbp", 1],
    ["nothing-like-this", 0],
  ])("cookie filter %j keeps %i entries", (filter, n) => {
    expect(filterCookies(SAMPLE_COOKIES, filter)).toHaveLength(n);
  });

  it.each([
    ["finance", ["h5"]],
    ["wikipedia.org", ["h2"]],
    ["ibiza", ["h3"]],
  ])("history filter %j matches title, address or category", (filter, ids) => {
    expect(filterHistory(SAMPLE_HISTORY, filter).map((h) => h.id)).toEqual(ids);
  });

  it("runs a search entry's query without its prefix and opens the others", () => {
    expect(historyAction(SAMPLE_HISTORY[0]!)).toEqual({ search: "tidal energy storage" });
    expect(historyAction(SAMPLE_HISTORY[3]!)).toEqual({
      url: "https://doc.rust-lang.org/book/",
      title: "The Rust Programming Language",
    });
  });
});
