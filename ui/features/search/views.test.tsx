// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { act, render } from "../../components/test/render";
import { dictionaryApplies, displayAddress, engineChipLabel, engineTint } from "./modes";
import { voiceErrorMessage } from "./SearchBar";
import { useQueryData } from "./useQueryData";

describe("result list helpers", () => {
  it.each([
    ["Hacker News Swarm", "Hacker News"],
    ["Keelstone Search Record", "Keelstone"],
    ["Wikipedia Reference", "Wikipedia Reference"],
    ["Searchlight Records", "Searchlight Records"],
  ])("chip label of %s", (engine, label) => expect(engineChipLabel(engine)).toBe(label));

  it("tints a badge by the first keyword the engine name contains", () => {
    expect(engineTint("Google News")).toContain("blue");
    expect(engineTint("Bing")).toContain("teal");
    expect(engineTint("DuckDuckGo Instant")).toContain("orange");
    expect(engineTint("Wikipedia Reference")).toContain("slate");
    expect(engineTint("GitHub Repositories")).toContain("purple");
    expect(engineTint("Hacker News Swarm")).toContain("amber");
    // "google" comes before "wiki" in the keyword order.
    expect(engineTint("Google Wiki Mirror")).toContain("blue");
    expect(engineTint("OpenAlex 250M Index")).toContain("neutral");
  });

  it("shows the host without www and the path", () => {
    expect(displayAddress("https://www.example.com")).toEqual({ host: "example.com", path: "/" });
    expect(displayAddress("https://docs.example.com/a/b?x")).toEqual({
      host: "docs.example.com",
      path: "/a/b",
    });
  });
});

describe("dictionary card", () => {
  it.each([
    ["serendipity", true],
    ["define the word of the day please now", true],
    ["how does photosynthesis work", false],
    ["https://example.com", false],
    ["example.com", false],
    ["12 * (3 + 4)", false],
    ["x".repeat(61), false],
  ])("%s → %s", (q, shown) => expect(dictionaryApplies(q)).toBe(shown));
});

describe("voice errors", () => {
  it.each([
    ["not-allowed", ["Permission Denied", "Microphone access is required for voice search."]],
    ["network", ["Voice Search Error", "An error occurred: network"]],
    ["no-speech", null],
    ["aborted", null],
  ])("%s", (code, message) => expect(voiceErrorMessage(code)).toEqual(message));
});

describe("query-scoped data", () => {
  it("drops an answer for an earlier query that arrives after the current one", async () => {
    const pending = new Map<string, (v: string) => void>();
    const fetcher = (q: string) => new Promise<string>((r) => pending.set(q, r));
    const seen: (string | null)[] = [];
    function Probe({ query }: { query: string }) {
      const { data } = useQueryData(query, fetcher);
      seen.push(data);
      return <p>{data}</p>;
    }
    const view = render(<Probe query="first" />);
    // Each request is sent once the view's frame is painted.
    await vi.waitFor(() => expect(pending.has("first")).toBe(true));
    view.rerender(<Probe query="second" />);
    await vi.waitFor(() => expect(pending.has("second")).toBe(true));
    await act(async () => pending.get("second")?.("answer to second"));
    await act(async () => pending.get("first")?.("answer to first"));
    expect(view.container.textContent).toBe("answer to second");
    expect(seen).not.toContain("answer to first");
    view.unmount();
  });
});
