// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SKILLS_KEY } from "../settings";
import {
  analyzePage,
  ask,
  compareTabs,
  evolveSkill,
  getPanelState,
  panel,
  resetPanel,
  translate,
  uploadDocument,
  type PanelContext,
} from "./store";
import { ENGINE_CLOUD, ENGINE_EXTRACTIVE } from "./runtime";

const CLOUD = "https://cloud.tovren.invalid";
const ARTICLE =
  "<html><head><title>Harbour news</title></head><body><h1>Harbour reopens</h1>" +
  "<p>The old harbour reopened on Monday after two years of repairs to its walls.</p>" +
  "<p>Fishing boats returned within hours and the market filled with buyers again.</p>" +
  "<p>The council says the repairs cost less than planned and finished early.</p></body></html>";

type Handler = (body: Record<string, unknown>) => unknown;

// The network as the panel sees it: cloud and loopback answers by URL, everything else fails
// like an unreachable host. Records each request's URL and JSON body.
function network(routes: Record<string, Handler>) {
  const seen: { url: string; body: Record<string, unknown> }[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = String(input);
      const body = init?.body ? (JSON.parse(String(init.body)) as Record<string, unknown>) : {};
      seen.push({ url, body });
      const route = routes[url];
      if (!route) throw new TypeError("Failed to fetch");
      return new Response(JSON.stringify(route(body)), { status: 200 });
    }),
  );
  return seen;
}

// The desktop shell: fixed answers by command, and the relay to the local model servers
// carried out over the same network as above.
function shell(answers: Record<string, unknown>) {
  const relay = async (args: Record<string, unknown>) => {
    const init = args.body == null ? {} : { method: String(args.method), body: String(args.body) };
    const response = await fetch(String(args.url), init);
    return { status: response.status, body: await response.text() };
  };
  Object.defineProperty(window, "__TOVREN__", {
    configurable: true,
    value: {
      invoke: (command: string, args: Record<string, unknown>) =>
        command === "relay_local_model_native"
          ? relay(args)
          : command in answers
            ? Promise.resolve(answers[command])
            : Promise.reject("no " + command),
    },
  });
}

const webTab = {
  id: "tab-1",
  title: "Harbour",
  url: "https://news.example/harbour",
  query: "",
  mode: "webview" as const,
};
const searchTab = {
  id: "tab-2",
  title: "Search: Tide",
  url: "",
  query: "Tide pool",
  mode: "search" as const,
};
const ctx: PanelContext = { activeTab: webTab, visibleTabs: [webTab, searchTab] };

beforeEach(() => {
  localStorage.clear();
  resetPanel();
});
afterEach(() => {
  vi.unstubAllGlobals();
  delete (window as { __TOVREN__?: unknown }).__TOVREN__;
});

describe("analyse the page", () => {
  it("takes the cloud reader's analysis when it answers", async () => {
    const seen = network({
      [CLOUD + "/api/ai/deep-reader"]: () => ({
        ok: true,
        title: "Harbour",
        cleanText: "Text.",
        executiveSummary: "Summary.",
        metrics: { wordCount: 1, readingTime: "1 min read", headings: ["H"] },
        tables: [{ headers: ["a"], rows: [["1"]] }],
      }),
    });
    await analyzePage(ctx);
    expect(seen[0]?.body).toEqual({ mode: "analyze", url: webTab.url });
    expect(getPanelState().doc).toMatchObject({
      title: "Harbour",
      executiveSummary: "Summary.",
      headings: ["H"],
      tables: [{ caption: "", rows: [["a"], ["1"]] }],
      engine: ENGINE_CLOUD,
    });
  });

  it("reads the page locally in the desktop shell when the cloud is down", async () => {
    network({});
    shell({
      ghost_fetch_raw: { finalUrl: webTab.url, html: ARTICLE, cookiesDropped: 0, latencyMs: 5 },
    });
    await analyzePage(ctx);
    const doc = getPanelState().doc;
    expect(doc?.title).toBe("Harbour news");
    expect(doc?.engine).toBe(ENGINE_EXTRACTIVE);
    expect(doc?.executiveSummary).toContain("The old harbour reopened on Monday");
    expect(doc?.headings).toEqual(["Harbour reopens"]);
    expect(doc?.readingTime).toBe("1 min read");
  });

  it("keeps the previous state outside the shell when the cloud is down", async () => {
    network({});
    await analyzePage(ctx);
    expect(getPanelState().doc).toBeNull();
    expect(getPanelState().busy).toBe("");
  });

  it("asks about a search tab's encyclopedia article", async () => {
    const seen = network({});
    await analyzePage({ activeTab: searchTab, visibleTabs: [searchTab] });
    expect(seen[0]?.body.url).toBe("https://en.wikipedia.org/wiki/Tide_pool");
  });
});

describe("ask", () => {
  it("answers with the cloud reader in cloud mode", async () => {
    const seen = network({
      [CLOUD + "/api/ai/deep-reader"]: () => ({ ok: true, answer: "Monday.", citations: ["c"] }),
    });
    await ask(ctx, " When? ");
    expect(seen[0]?.body).toMatchObject({ mode: "chat", url: webTab.url, question: "When?" });
    expect(getPanelState().chat).toEqual([
      { q: "When?", a: "Monday.", citations: ["c"], engine: ENGINE_CLOUD },
    ]);
  });

  it("answers on this machine in local mode, newest first, with no cloud request", async () => {
    const seen = network({});
    panel.setLocalMode(true);
    await uploadDocument(new File([ARTICLE.replace(/<[^>]+>/g, " ")], "harbour.txt"));
    await ask(ctx, "When did the harbour reopen?");
    await ask(ctx, "What did the repairs cost?");
    const chat = getPanelState().chat;
    expect(chat.map((c) => c.q)).toEqual([
      "What did the repairs cost?",
      "When did the harbour reopen?",
    ]);
    expect(chat[1]?.engine).toBe(ENGINE_EXTRACTIVE);
    expect(chat[1]?.a).toContain("reopened on Monday");
    expect(seen.filter((s) => s.url.startsWith(CLOUD))).toEqual([]);
    expect(getPanelState().doc).toMatchObject({
      title: "harbour.txt",
      wordCount: 42,
      readingTime: "1 min read",
    });
  });

  it("falls back to the local engines when the cloud does not answer", async () => {
    network({});
    await ask(ctx, "What is this?");
    expect(getPanelState().chat[0]?.engine).toBe(ENGINE_EXTRACTIVE);
  });
});

describe("compare and translate", () => {
  const ollamaChat = "http://127.0.0.1:11434/api/chat";

  it("sends the visible tabs' pages to the cloud and shows the synthesis", async () => {
    const seen = network({
      [CLOUD + "/api/ai/deep-reader"]: () => ({ ok: true, synthesis: "They agree." }),
    });
    await compareTabs(ctx);
    expect(seen[0]?.body).toEqual({
      mode: "compare_tabs",
      compareUrls: [webTab.url, "https://en.wikipedia.org/wiki/Tide_pool"],
    });
    expect(getPanelState().comparison).toEqual({ text: "They agree.", engine: ENGINE_CLOUD });
  });

  it("does nothing without tabs, and stays silent with no cloud and no local server", async () => {
    const seen = network({});
    await compareTabs({ activeTab: undefined, visibleTabs: [] });
    expect(seen).toEqual([]);
    await compareTabs(ctx);
    await translate(ctx);
    expect(getPanelState().comparison).toBeNull();
    expect(getPanelState().translation).toBeNull();
  });

  it("uses a local model server when the cloud is down, with a prompt per task", async () => {
    const seen = network({
      [ollamaChat]: (b) => ({
        message: {
          content: JSON.stringify(b.messages).includes("Translate") ? "Bonjour." : "Both.",
        },
      }),
    });
    shell({
      ghost_fetch_raw: { finalUrl: webTab.url, html: ARTICLE, cookiesDropped: 0, latencyMs: 1 },
    });
    panel.selectModel("ollama", "qwen3:8b");
    panel.setTargetLang("fr");
    await translate(ctx);
    await compareTabs(ctx);
    const label = "Local Ollama (qwen3:8b @ 127.0.0.1:11434)";
    expect(getPanelState().translation).toEqual({ text: "Bonjour.", engine: label, lang: "fr" });
    expect(getPanelState().comparison).toEqual({ text: "Both.", engine: label });
    const prompts = seen.filter((s) => s.url === ollamaChat).map((s) => JSON.stringify(s.body));
    expect(prompts[0]).toContain("Translate the document into Français (French)");
    expect(prompts[0]).toContain("The old harbour reopened");
    expect(prompts[1]).toContain("SOURCE 1: Harbour (https://news.example/harbour)");
  });
});

describe("skills", () => {
  const bridge = CLOUD + "/api/ai/mcp-bridge";

  it("learns a new skill from a goal and stores the list", async () => {
    const seen = network({
      [bridge]: () => ({
        ok: true,
        result: "Learned.",
        skill: { name: "Tide Tables" },
        refinedSteps: ["Read."],
      }),
    });
    await evolveSkill(ctx, "Summarise tide tables weekly", null);
    expect(seen[0]?.body).toMatchObject({
      action: "hermes_evolve",
      existingSteps: [],
      context: webTab.url,
    });
    const learned = getPanelState().skills[0];
    expect(learned).toMatchObject({
      slug: "hermes-learned-skill",
      name: "Tide Tables",
      description: "Procedural skill learned from: Summarise tide tables weekly",
      version: 1,
      executions: 1,
      triggers: ["summarise"],
      steps: ["Read."],
    });
    expect(JSON.parse(localStorage.getItem(SKILLS_KEY) ?? "[]")[0].id).toBe(learned?.id);
  });

  it("refines an existing skill: version and runs grow, steps replaced when given", async () => {
    network({ [bridge]: () => ({ ok: true, result: "Refined.", refinedSteps: ["One.", "Two."] }) });
    const before = getPanelState().skills[0]!;
    await evolveSkill(ctx, "Audit again", before.id);
    expect(getPanelState().skills[0]).toMatchObject({
      id: before.id,
      version: before.version + 1,
      executions: before.executions + 1,
      steps: ["One.", "Two."],
    });
  });

  it("changes nothing when the bridge does not answer", async () => {
    network({});
    const before = getPanelState().skills;
    await evolveSkill(ctx, "Anything", null);
    expect(getPanelState().skills).toBe(before);
    expect(getPanelState().hermesResult).toBeNull();
  });
});
