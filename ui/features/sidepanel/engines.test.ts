import { afterEach, describe, expect, it, vi } from "vitest";
import { localChat, probeLocalRuntime } from "./engines";
import { ENGINE_BUILTIN, ENGINE_EXTRACTIVE, OFFLINE_PROBE } from "./runtime";

type Route = (init?: RequestInit) => Response | Promise<Response>;

// A fetch that answers from a table of URLs and records what was asked; anything else fails
// like a closed port.
function fakeFetch(routes: Record<string, Route>) {
  const calls: { url: string; init?: RequestInit }[] = [];
  const fn = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input);
    calls.push({ url, init });
    const route = routes[url];
    if (!route) throw new TypeError("Failed to fetch");
    return route(init);
  });
  return { fetchFn: fn as unknown as typeof fetch, calls };
}

const json =
  (body: unknown, status = 200) =>
  () =>
    new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

const TAGS = "http://127.0.0.1:11434/api/tags";
const LMS = "http://127.0.0.1:1234/v1/models";
const CHAT = "http://127.0.0.1:11434/api/chat";
const LMS_CHAT = "http://127.0.0.1:1234/v1/chat/completions";

describe("probeLocalRuntime", () => {
  it("lists Ollama's models with their size and family", async () => {
    const { fetchFn } = fakeFetch({
      [TAGS]: json({
        models: [
          { name: "qwen3:8b", size: 5_200_000_000, details: { family: "qwen3" } },
          { name: "tiny", details: { parameter_size: "1B" } },
          { name: "bare" },
        ],
      }),
    });
    expect(await probeLocalRuntime(fetchFn)).toEqual({
      reachable: true,
      runtime: "ollama",
      endpoint: "http://127.0.0.1:11434",
      models: [
        { name: "qwen3:8b", sizeGb: "4.8 GB", family: "qwen3" },
        { name: "tiny", sizeGb: "Local", family: "1B" },
        { name: "bare", sizeGb: "Local", family: "GGUF" },
      ],
    });
  });

  it.each([
    ["Ollama down", { [LMS]: json({ data: [{ id: "phi-4" }] }) }],
    ["Ollama answering 500", { [TAGS]: json({}, 500), [LMS]: json({ data: [{ id: "phi-4" }] }) }],
    [
      "Ollama not JSON",
      { [TAGS]: () => new Response("<html>"), [LMS]: json({ data: [{ id: "phi-4" }] }) },
    ],
  ])("falls to LM Studio with %s", async (_, routes) => {
    expect(await probeLocalRuntime(fakeFetch(routes).fetchFn)).toEqual({
      reachable: true,
      runtime: "lmstudio",
      endpoint: "http://127.0.0.1:1234",
      models: [{ name: "phi-4", sizeGb: "Local GPU", family: "LM Studio" }],
    });
  });

  it("settles on the extractive engine when neither answers", async () => {
    const { fetchFn, calls } = fakeFetch({ [TAGS]: json({ nope: 1 }) });
    expect(await probeLocalRuntime(fetchFn)).toEqual(OFFLINE_PROBE);
    expect(calls.map((c) => c.url)).toEqual([TAGS, LMS]);
    expect(calls.every((c) => c.init?.signal instanceof AbortSignal)).toBe(true);
  });

  it("gives up on a server that never answers", async () => {
    // A server that accepts and never answers: only the request's time-out ends the wait.
    const fetchFn = vi.fn(
      (_: RequestInfo | URL, init?: RequestInit) =>
        new Promise<Response>((_, reject) => {
          init?.signal?.addEventListener("abort", () => reject(init.signal?.reason));
        }),
    ) as unknown as typeof fetch;
    const started = performance.now();
    expect(await probeLocalRuntime(fetchFn)).toEqual(OFFLINE_PROBE);
    expect(performance.now() - started).toBeGreaterThanOrEqual(2500);
  });
});

describe("localChat", () => {
  afterEach(() => {
    vi.useRealTimers();
    delete (globalThis as { LanguageModel?: unknown }).LanguageModel;
  });

  const context = "A".repeat(20_000);

  it("sends Ollama the first 14,000 characters and labels the answer", async () => {
    const { fetchFn, calls } = fakeFetch({ [CHAT]: json({ message: { content: " Yes. " } }) });
    const answer = await localChat("ollama", "qwen3:8b", context, "Why?", { fetchFn });
    expect(answer.a).toBe("Yes.");
    expect(answer.engine).toBe("Local Ollama (qwen3:8b @ 127.0.0.1:11434)");
    const body = JSON.parse(String(calls[0]?.init?.body));
    expect(body).toMatchObject({ model: "qwen3:8b", stream: false });
    expect(body.messages[0].role).toBe("system");
    expect(body.messages[1].content).toBe(
      "DOCUMENT CONTEXT:\n" + "A".repeat(14_000) + "\n\nUSER QUESTION: Why?",
    );
  });

  it("asks LM Studio with temperature 0.2", async () => {
    const { fetchFn, calls } = fakeFetch({
      [LMS_CHAT]: json({ choices: [{ message: { content: "Fine." } }] }),
    });
    const answer = await localChat("lmstudio", "phi-4", context, "Q", { fetchFn, builtin: false });
    expect(answer).toMatchObject({
      a: "Fine.",
      engine: "Local LM Studio (phi-4 @ 127.0.0.1:1234)",
    });
    const body = JSON.parse(String(calls[0]?.init?.body));
    expect(body.temperature).toBe(0.2);
    expect(body.messages[1].content).toHaveLength(
      "DOCUMENT CONTEXT:\n\n\nUSER QUESTION: Q".length + 14_000,
    );
  });

  it("gives the built-in model the first 6,000 characters", async () => {
    const prompts: string[] = [];
    (globalThis as { LanguageModel?: unknown }).LanguageModel = {
      create: async () => ({ prompt: async (t: string) => (prompts.push(t), "Built-in reply") }),
    };
    const { fetchFn } = fakeFetch({ [CHAT]: json({ message: { content: "" } }) });
    const answer = await localChat("ollama", "m", context, "Q?", { fetchFn });
    expect(answer.engine).toBe(ENGINE_BUILTIN);
    expect(prompts).toEqual(["DOCUMENT:\n" + "A".repeat(6_000) + "\n\nQUESTION: Q?"]);
  });

  it.each([
    ["an empty reply", { [CHAT]: json({ message: { content: "  " } }) }],
    ["a failing server", { [CHAT]: json({ error: "model not found" }, 404) }],
    ["no server", {}],
  ])("falls to the extractive engine after %s", async (_, routes) => {
    const text =
      "The harbour opened in 1850 after a decade of works. Ships from the north call there weekly.";
    const answer = await localChat("ollama", "m", text, "When did the harbour open?", {
      fetchFn: fakeFetch(routes).fetchFn,
    });
    expect(answer.engine).toBe(ENGINE_EXTRACTIVE);
    expect(answer.a).toContain("The harbour opened in 1850");
    expect(answer.citations[0]).toMatch(/^"The harbour opened in 1850.*\.\.\."$/);
  });

  it("never calls a server for the offline runtime", async () => {
    const { fetchFn, calls } = fakeFetch({});
    const answer = await localChat("offline-extractive", "tovren-offline-textrank-v4", "", "Q", {
      fetchFn,
    });
    expect(calls).toEqual([]);
    expect(answer.engine).toBe(ENGINE_EXTRACTIVE);
  });
});
