// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as bridge from "./index";
import { BRIDGE_UNAVAILABLE } from "./native";

const CLOUD = "https://cloud.tovren.invalid";

type NativeMode = "absent" | "failing" | "answering";

// The shell's bridge as the page sees it: absent, rejecting with an error text, or answering
// each command from a table.
function setNative(mode: NativeMode, answers: Record<string, unknown> = {}, failure = "boom") {
  const invoke = vi.fn(async (command: string) => {
    if (mode === "failing") throw failure;
    return answers[command] ?? null;
  });
  if (mode === "absent") delete window.__TOVREN__;
  else window.__TOVREN__ = Object.freeze({ invoke });
  return invoke;
}

interface CloudRoute {
  status?: number;
  body?: unknown;
}

// The cloud service: `routes` maps "METHOD /path?query" to an answer; anything else is a
// transport failure.
function setCloud(routes: Record<string, CloudRoute> = {}) {
  const fetchMock = vi.fn(async (input: string, init?: RequestInit) => {
    const method = init?.method ?? "GET";
    const key = `${method} ${input.startsWith(CLOUD) ? input.slice(CLOUD.length) : input}`;
    const route = routes[key];
    if (!route) throw new TypeError("Failed to fetch");
    return new Response(route.body === undefined ? "not json" : JSON.stringify(route.body), {
      status: route.status ?? 200,
    });
  });
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

function setWidth(width: number) {
  Object.defineProperty(window, "innerWidth", { value: width, configurable: true });
}

beforeEach(() => {
  setWidth(1280);
  sessionStorage.clear();
});

afterEach(() => {
  delete window.__TOVREN__;
  vi.unstubAllGlobals();
});

interface Row {
  name: string;
  call: () => Promise<unknown>;
  command: string;
  args: Record<string, unknown>;
  native: unknown;
  cloud?: { route: string; answer: CloudRoute; result: unknown };
  neutral: unknown;
}

const RESULTS = Array.from({ length: 12 }, (_, i) => ({ id: `r${i}` })) as never[];

const rows: Row[] = [
  {
    name: "fetchWebSources",
    call: () => bridge.fetchWebSources("rust & go"),
    command: "tovren_web_sources",
    args: { query: "rust & go" },
    native: [{ id: "native" }],
    cloud: {
      route: "GET /api/web-sources?q=rust%20%26%20go",
      answer: { body: { sources: [{ id: "cloud" }] } },
      result: [{ id: "cloud" }],
    },
    neutral: [],
  },
  {
    name: "fetchTovrenNews",
    call: () => bridge.fetchTovrenNews("mars"),
    command: "tovren_news",
    args: { query: "mars" },
    native: [{ id: "native" }],
    cloud: {
      route: "GET /api/news?q=mars",
      answer: { body: { news: [{ id: "cloud" }] } },
      result: [{ id: "cloud" }],
    },
    neutral: [],
  },
  {
    name: "fetchImages",
    call: () => bridge.fetchImages("owl"),
    command: "tovren_images",
    args: { query: "owl" },
    native: [{ id: "native" }],
    cloud: {
      route: "GET /api/images?q=owl",
      answer: { body: { images: [{ id: "cloud" }] } },
      result: [{ id: "cloud" }],
    },
    neutral: [],
  },
  {
    name: "fetchVideos",
    call: () => bridge.fetchVideos("owl"),
    command: "tovren_videos",
    args: { query: "owl" },
    native: [{ id: "native" }],
    cloud: {
      route: "GET /api/videos?q=owl",
      answer: { body: { videos: [{ id: "cloud" }] } },
      result: [{ id: "cloud" }],
    },
    neutral: [],
  },
  {
    name: "fetchPredictions",
    call: () => bridge.fetchPredictions("new yo", "happy"),
    command: "tovren_predictive_search",
    args: { query: "new yo" },
    native: { suggestions: ["New York"], instantAnswer: "City in the United States" },
    cloud: {
      route: "POST /api/predictive-search",
      answer: { body: { suggestions: ["New York City"] } },
      result: { suggestions: ["New York City"], instantAnswer: null },
    },
    neutral: { suggestions: [], instantAnswer: null },
  },
  {
    name: "fetchAiOverview",
    call: () => bridge.fetchAiOverview("tides", RESULTS),
    command: "tovren_ai_overview",
    args: { query: "tides", results: RESULTS.slice(0, 8), cloudOrigin: CLOUD },
    native: { summary: "native overview" },
    cloud: {
      route: "POST /api/ai-overview",
      answer: { body: { success: true, overview: { summary: "cloud overview" } } },
      result: { summary: "cloud overview" },
    },
    neutral: null,
  },
  {
    name: "resolveDoh",
    call: () => bridge.resolveDoh("example.com"),
    command: "resolve_doh_native",
    args: { domain: "example.com", provider: "cloudflare" },
    native: { ok: true, domain: "example.com", provider: "Cloudflare" },
    cloud: {
      route: "GET /api/security/doh?domain=example.com&provider=cloudflare",
      answer: { body: { ok: true, domain: "example.com", provider: "cloud" } },
      result: { ok: true, domain: "example.com", provider: "cloud" },
    },
    neutral: {
      ok: false,
      domain: "example.com",
      provider: "cloudflare",
      latencyMs: 0,
      dnssecAuthenticated: false,
      blockedMalwareOrAd: false,
      answers: [],
      error: "Failed to fetch",
    },
  },
  {
    name: "verifyUpdateManifest",
    call: () => bridge.verifyUpdateManifest(),
    command: "verify_ota_manifest_native",
    args: { manifestUrl: CLOUD + "/api/releases/manifest" },
    native: { currentVersion: "5.4.0", latestVersion: "5.4.0", verified: true },
    cloud: {
      route: "GET /api/releases/manifest",
      answer: { body: { version: "6.0.0", mlDsa87SignaturePreview: "9f3a" } },
      result: { latestVersion: "6.0.0", pqAlgorithm: "NIST-FIPS-204-ML-DSA-87", verified: true },
    },
    // Nothing could be fetched, so nothing is reported as verified.
    neutral: { latestVersion: "3.1.0", pqAlgorithm: "NIST-FIPS-204-ML-DSA-87", verified: false },
  },
  {
    name: "getShieldStatus",
    call: () => bridge.getShieldStatus(),
    command: "get_network_shield_status",
    args: {},
    native: {
      trackersBlocked: 7,
      paramsStripped: 3,
      dohQueries: 1,
      activeFilterRules: 95,
      engine: "x",
    },
    neutral: {
      trackersBlocked: 0,
      paramsStripped: 0,
      dohQueries: 0,
      activeFilterRules: 148,
      engine: "Tovren Keelstone Privacy Shield & DoH v4.0",
    },
  },
  {
    name: "getNativeTelemetry",
    call: () => bridge.getNativeTelemetry(),
    command: "get_native_telemetry",
    args: {},
    native: { memoryMb: 212.5, activeWebviews: 2 },
    neutral: null,
  },
  {
    name: "inspectPageNative",
    call: () => bridge.inspectPageNative("https://example.com/"),
    command: "inspect_page_native",
    args: { url: "https://example.com/" },
    native: { title: "Example" },
    neutral: null,
  },
  {
    name: "lockSecretInRam",
    call: () => bridge.lockSecretInRam("vault", "s3cret"),
    command: "lock_secret_in_ram",
    args: { key: "vault", value: "s3cret" },
    native: { secretsStored: 1 },
    neutral: null,
  },
  {
    name: "getArenaStatus",
    call: () => bridge.getArenaStatus(),
    command: "get_volatile_arena_status",
    args: {},
    native: { capacityBytes: 65536 },
    neutral: null,
  },
  {
    name: "detectInstalledBrowsers",
    call: () => bridge.detectInstalledBrowsers(),
    command: "detect_installed_browsers",
    args: {},
    native: [{ id: "chrome" }],
    neutral: [],
  },
  {
    name: "importBrowserBookmarks",
    call: () => bridge.importBrowserBookmarks("chrome"),
    command: "import_browser_bookmarks",
    args: { browserId: "chrome" },
    native: [{ title: "Docs" }],
    neutral: [],
  },
  {
    name: "listMv3Extensions",
    call: () => bridge.listMv3Extensions(),
    command: "list_chrome_mv3_extensions",
    args: {},
    native: [{ id: "ext" }],
    neutral: [],
  },
  {
    name: "removeMv3Extension",
    call: () => bridge.removeMv3Extension("ext"),
    command: "remove_chrome_mv3_extension",
    args: { extensionId: "ext" },
    native: true,
    neutral: false,
  },
];

describe("bridge functions", () => {
  it.each(rows)("$name uses the native answer when the shell gives one", async (row) => {
    const invoke = setNative("answering", { [row.command]: row.native });
    const fetchMock = setCloud();
    await expect(row.call()).resolves.toEqual(row.native);
    expect(invoke).toHaveBeenCalledWith(row.command, row.args);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it.each(rows.filter((r) => r.cloud))(
    "$name asks the cloud when the native side is absent or fails",
    async (row) => {
      for (const mode of ["absent", "failing"] as const) {
        setNative(mode);
        const fetchMock = setCloud({ [row.cloud!.route]: row.cloud!.answer });
        await expect(row.call()).resolves.toEqual(row.cloud!.result);
        expect(fetchMock).toHaveBeenCalledTimes(1);
      }
    },
  );

  it.each(rows)("$name falls back to its neutral answer when nothing answers", async (row) => {
    for (const mode of ["absent", "failing"] as const) {
      setNative(mode);
      setCloud();
      await expect(row.call()).resolves.toEqual(row.neutral);
    }
  });

  it("sends the emotion with the cloud prediction request", async () => {
    setNative("absent");
    const fetchMock = setCloud({ "POST /api/predictive-search": { body: { suggestions: [] } } });
    await bridge.fetchPredictions("new yo", "happy");
    const init = fetchMock.mock.calls[0]?.[1];
    expect(JSON.parse(String(init?.body))).toEqual({
      query: "new yo",
      userContext: { emotion: "happy" },
    });
  });

  it("sends at most ten results to the cloud overview and ignores an unsuccessful one", async () => {
    setNative("absent");
    const fetchMock = setCloud({
      "POST /api/ai-overview": { body: { success: true, overview: { s: 1 } } },
    });
    await bridge.fetchAiOverview("tides", RESULTS);
    expect(JSON.parse(String(fetchMock.mock.calls[0]?.[1]?.body)).results).toHaveLength(10);

    setCloud({
      "POST /api/ai-overview": { body: { success: false, overview: { s: 1 } } },
    });
    await expect(bridge.fetchAiOverview("tides", RESULTS)).resolves.toBeNull();
  });

  it("takes a list answer from the cloud only with a success status", async () => {
    setNative("failing");
    setCloud({ "GET /api/news?q=mars": { status: 503, body: { news: [{ id: "stale" }] } } });
    await expect(bridge.fetchTovrenNews("mars")).resolves.toEqual([]);
  });

  it("reads the shield counters kept in session storage when the shell is absent", async () => {
    setNative("absent");
    sessionStorage.setItem("tovren_shield_blocked_v4", "12");
    sessionStorage.setItem("tovren_shield_stripped_v4", "not a number");
    const status = await bridge.getShieldStatus();
    expect(status.trackersBlocked).toBe(12);
    expect(status.paramsStripped).toBe(0);
  });

  it("reports the cloud resolver's own error text", async () => {
    setNative("failing");
    setCloud({
      "GET /api/security/doh?domain=a.example&provider=quad9": {
        status: 502,
        body: { error: "Upstream resolver timed out" },
      },
    });
    const r = await bridge.resolveDoh("a.example", "quad9");
    expect(r.ok).toBe(false);
    expect(r.error).toBe("Upstream resolver timed out");
    setCloud({ "GET /api/security/doh?domain=a.example&provider=quad9": { status: 502 } });
    expect((await bridge.resolveDoh("a.example", "quad9")).error).toBe("DoH request failed");
  });

  it("does not count a manifest without a signature as verified", async () => {
    setNative("failing");
    setCloud({
      "GET /api/releases/manifest": { body: { version: "5.5.0", signatureAlgorithm: "ML-DSA-65" } },
    });
    await expect(bridge.verifyUpdateManifest()).resolves.toEqual({
      latestVersion: "5.5.0",
      pqAlgorithm: "ML-DSA-65",
      verified: false,
    });
  });
});

describe("searchWeb", () => {
  it("asks the cloud first, even inside the desktop shell", async () => {
    const invoke = setNative("answering", { tovren_search: [{ id: "native" }] });
    setCloud({ "GET /api/search?q=photosynthesis": { body: { results: [{ id: "cloud" }] } } });
    await expect(bridge.searchWeb("photosynthesis")).resolves.toEqual([{ id: "cloud" }]);
    expect(invoke).not.toHaveBeenCalled();
  });

  it.each([
    ["an empty results list", { body: { results: [] } }],
    ["an error status", { status: 500, body: { results: [{ id: "cloud" }] } }],
    ["a body that is not JSON", {}],
  ])("runs the native search after %s", async (_why, answer) => {
    const invoke = setNative("answering", { tovren_search: [{ id: "native" }] });
    setCloud({ "GET /api/search?q=photosynthesis": answer });
    await expect(bridge.searchWeb("photosynthesis")).resolves.toEqual([{ id: "native" }]);
    expect(invoke).toHaveBeenCalledWith("tovren_search", { query: "photosynthesis" });
  });

  it("answers an empty list when neither side answers", async () => {
    setNative("failing");
    setCloud();
    await expect(bridge.searchWeb("photosynthesis")).resolves.toEqual([]);
  });
});

describe("tab webview functions", () => {
  const bounds = {
    tabId: "tab-1",
    url: "example.com",
    x: 0,
    y: 80,
    width: 1280,
    height: 640,
    visible: true,
  };

  it("drive native webviews only inside the shell at desktop size", async () => {
    const invoke = setNative("answering");
    await expect(bridge.syncTabWebview(bounds)).resolves.toBe(true);
    await bridge.hideAllTabWebviews();
    await bridge.closeTabWebview("tab-1");
    await bridge.reloadTabWebview("tab-1");
    expect(invoke.mock.calls).toEqual([
      ["sync_tab_webview", { bounds }],
      ["hide_all_tab_webviews", {}],
      ["close_tab_webview", { tabId: "tab-1" }],
      ["reload_tab_webview", { tabId: "tab-1" }],
    ]);

    // Narrowed to a phone layout: no native traffic at all.
    invoke.mockClear();
    setWidth(639);
    await expect(bridge.syncTabWebview(bounds)).resolves.toBe(false);
    await bridge.hideAllTabWebviews();
    await bridge.closeTabWebview("tab-1");
    await bridge.reloadTabWebview("tab-1");
    expect(invoke).not.toHaveBeenCalled();
  });

  it("report false when the shell refuses or is absent", async () => {
    setNative("failing", {}, "Failed to mount native child webview: no window");
    await expect(bridge.syncTabWebview(bounds)).resolves.toBe(false);
    setNative("absent");
    await expect(bridge.syncTabWebview(bounds)).resolves.toBe(false);
  });

  it("swallow failures of the fire-and-forget commands", async () => {
    setNative("failing");
    await expect(bridge.hideAllTabWebviews()).resolves.toBeUndefined();
    await expect(bridge.nukeBrowsingSession()).resolves.toBeUndefined();
    await expect(bridge.zeroizeArena()).resolves.toBeUndefined();
  });
});

describe("registerDefaultBrowser", () => {
  it("explains what to install when the page runs outside the shell", async () => {
    setNative("absent");
    await expect(bridge.registerDefaultBrowser()).resolves.toEqual({
      registered: false,
      openedOsSettings: false,
      message:
        "Install the Standalone Tovren Desktop App (2.7 MB) or 1-Click PWA to register OS HTTP/HTTPS default browser handlers.",
    });
  });

  it.each([
    ["the native error text", "xdg-settings failed", "xdg-settings failed"],
    ["a fixed text when the error has none", "", "Unable to register default browser."],
  ])("reports %s on failure", async (_why, failure, message) => {
    setNative("failing", {}, failure);
    await expect(bridge.registerDefaultBrowser()).resolves.toEqual({
      registered: false,
      openedOsSettings: false,
      message,
    });
  });

  it("passes the native answer through", async () => {
    const answer = { registered: true, openedOsSettings: true, message: "Registered." };
    setNative("answering", { register_default_browser_os: answer });
    await expect(bridge.registerDefaultBrowser()).resolves.toEqual(answer);
  });
});

describe("loadMv3Extension", () => {
  it.each<[NativeMode, unknown]>([
    ["absent", { ok: false, error: bridge.MV3_FOLDER_NEEDS_DESKTOP }],
    ["failing", { ok: false, error: "Invalid manifest.json syntax: line 1" }],
    ["answering", { ok: true, extension: { id: "abc", name: "Dark Reader" } }],
  ])("with the native side %s", async (mode, expected) => {
    const invoke = setNative(
      mode,
      { load_chrome_mv3_extension: { id: "abc", name: "Dark Reader" } },
      "Invalid manifest.json syntax: line 1",
    );
    await expect(bridge.loadMv3Extension("/home/me/ext")).resolves.toEqual(expected);
    if (mode !== "absent") {
      expect(invoke).toHaveBeenCalledWith("load_chrome_mv3_extension", {
        folderPath: "/home/me/ext",
      });
    }
  });
});

describe("invokeNative", () => {
  it("rejects with an Error outside the shell and with the shell's own text inside", async () => {
    setNative("absent");
    await expect(bridge.invokeNative("get_native_telemetry")).rejects.toThrow(BRIDGE_UNAVAILABLE);
    setNative("failing", {}, "Command nope not found");
    await expect(bridge.invokeNative("nope")).rejects.toBe("Command nope not found");
  });
});

describe("page-only helpers", () => {
  it("builds the picture address from the trimmed, encoded prompt", () => {
    expect(bridge.generateImageUrl("  a cat & a dog ")).toBe(
      "https://image.pollinations.ai/prompt/a%20cat%20%26%20a%20dog?width=1024&height=768&nologo=true",
    );
  });

  it("speaks once at rate 1 after cancelling, or reports nothing without speech synthesis", () => {
    const spoken: { text: string; rate: number }[] = [];
    const synth = {
      cancel: vi.fn(),
      speak: vi.fn((u: { text: string; rate: number }) => spoken.push(u)),
    };
    class Utterance {
      rate = 0;
      constructor(public text: string) {}
    }
    vi.stubGlobal("speechSynthesis", synth);
    vi.stubGlobal("SpeechSynthesisUtterance", Utterance);
    expect(bridge.speakText("hello")).toEqual({ spokenViaSystemTts: true });
    expect(synth.cancel).toHaveBeenCalledBefore(synth.speak);
    expect(spoken).toEqual([expect.objectContaining({ text: "hello", rate: 1 })]);

    vi.stubGlobal("speechSynthesis", undefined);
    expect(bridge.speakText("hello")).toEqual({});
  });
});
