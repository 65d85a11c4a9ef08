// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { act, render } from "../../components/test/render";
import { dictionaryApplies, displayAddress, engineChipLabel, engineTint } from "./modes";
import { voiceErrorMessage } from "./SearchBar";
import { createAnswerCache, forgetAnswers, useQueryData } from "./useQueryData";
import { normalizeResults } from "./normalize";
import { ResultsList } from "./ResultCards";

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

  it("draws a kept answer for a query searched again at once, without asking again", async () => {
    const cache = createAnswerCache<string | null>();
    const asked: string[] = [];
    const pending = new Map<string, (v: string | null) => void>();
    const fetcher = (q: string) => {
      asked.push(q);
      return new Promise<string | null>((r) => pending.set(q, r));
    };
    // Each render's state, in order: what a frame could show.
    const seen: string[] = [];
    function Probe({ query }: { query: string }) {
      const { data, loading } = useQueryData(query, fetcher, true, cache);
      seen.push(loading ? "loading" : String(data));
      return <p>{loading ? "loading" : String(data)}</p>;
    }
    const answer = async (q: string, v: string | null) => {
      await vi.waitFor(() => expect(pending.has(q)).toBe(true));
      await act(async () => pending.get(q)?.(v));
      pending.delete(q);
    };
    const view = render(<Probe query="first" />);
    await answer("first", "answer to first");
    view.rerender(<Probe query="second" />);
    // An empty answer is an answer too.
    await answer("second", null);
    seen.length = 0;
    view.rerender(<Probe query="first" />);
    view.rerender(<Probe query="second" />);
    expect(seen).toEqual(["answer to first", "null"]);
    // Nothing is asked again, even once painted.
    await act(async () => new Promise((r) => setTimeout(r, 150)));
    expect(asked).toEqual(["first", "second"]);

    // After a session wipe the query is asked again, and an answer to a question asked before
    // the wipe is not kept.
    view.rerender(<Probe query="third" />);
    await vi.waitFor(() => expect(pending.has("third")).toBe(true));
    forgetAnswers();
    await act(async () => pending.get("third")?.("answer to third"));
    seen.length = 0;
    view.rerender(<Probe query="first" />);
    expect(seen[0]).toBe("loading");
    await answer("first", "first again");
    view.rerender(<Probe query="third" />);
    expect(seen.at(-1)).toBe("loading");
    await vi.waitFor(() => expect(asked).toEqual(["first", "second", "third", "first", "third"]));
    view.unmount();
  });

  it("asks again for an answer its cache does not keep", async () => {
    const cache = createAnswerCache<string | null>((v) => v !== null);
    const asked: string[] = [];
    const fetcher = (q: string) => {
      asked.push(q);
      return Promise.resolve(q === "known" ? "profile" : null);
    };
    function Probe({ query }: { query: string }) {
      const { data, loading } = useQueryData(query, fetcher, true, cache);
      return <p>{loading ? "loading" : String(data)}</p>;
    }
    const view = render(<Probe query="known" />);
    await vi.waitFor(() => expect(view.container.textContent).toBe("profile"));
    view.rerender(<Probe query="unknown" />);
    await vi.waitFor(() => expect(view.container.textContent).toBe("null"));
    view.rerender(<Probe query="known" />);
    expect(view.container.textContent).toBe("profile");
    view.rerender(<Probe query="unknown" />);
    await vi.waitFor(() => expect(asked).toEqual(["known", "unknown", "unknown"]));
    expect(view.container.textContent).toBe("null");
    view.unmount();
  });
});

describe("results list", () => {
  const list = (q: string, n: number) =>
    normalizeResults(
      Array.from({ length: n }, (_, i) => ({
        id: "r" + i,
        title: q + " result " + i,
        url: "https://example.com/" + q + "/" + i,
        description: "About " + q,
        engine: i === 0 ? "Wikipedia" : "GitHub",
      })),
    );

  it("keeps its rows from one list to the next and makes each title anew", () => {
    const view = render(<ResultsList results={list("tide", 3)} />);
    const rows = () => [...view.container.querySelectorAll('[data-testid="result"]')];
    const titles = () => rows().map((r) => r.querySelector("a"));
    const [firstRows, firstTitles] = [rows(), titles()];
    view.rerender(<ResultsList results={list("harbour", 2)} />);
    // Rows drawn again in place, so a new list's frame draws only what changed.
    expect(rows()).toEqual(firstRows.slice(0, 2));
    expect(titles().map((a) => a?.textContent)).toEqual(["harbour result 0", "harbour result 1"]);
    expect(titles().some((a) => firstTitles.includes(a))).toBe(false);
    expect(view.container.textContent).toContain("All Sources (2)");
    view.unmount();
  });
});
