// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { askGhostGateway } from "../../bridge";
import { isolateInGhost } from "./isolate";

const CLOUD = "https://cloud.tovren.invalid";
const GATEWAY = CLOUD + "/api/security/ghost-isolate";

function setNative(invoke?: (command: string, args: unknown) => Promise<unknown>) {
  if (!invoke) delete window.__TOVREN__;
  else window.__TOVREN__ = Object.freeze({ invoke: vi.fn(invoke) });
  return window.__TOVREN__?.invoke;
}

// The gateway answers with `status` and `body` (text when not an object), or fails to connect.
function setGateway(answer?: { status?: number; body?: unknown }) {
  const fetchMock = vi.fn(async (input: string, _init?: RequestInit) => {
    if (!answer || input !== GATEWAY) throw new TypeError("Failed to fetch");
    const body = typeof answer.body === "object" ? JSON.stringify(answer.body) : "not json";
    return new Response(body, { status: answer.status ?? 200 });
  });
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

afterEach(() => {
  delete window.__TOVREN__;
  vi.unstubAllGlobals();
});

const raw = {
  finalUrl: "https://example.com/",
  html: "<title>Example &amp; Co</title><script>alert(1)</script><p>Hello there, this is the page text.</p>",
  cookiesDropped: 2,
  latencyMs: 31,
};

describe("isolateInGhost", () => {
  it("takes the gateway's document without touching the shell", async () => {
    const invoke = setNative(async () => raw);
    const fetchMock = setGateway({
      body: {
        ok: true,
        isolated: {
          targetUrl: "https://example.com/",
          title: "Example",
          blocks: [
            { type: "p", text: "From the gateway" },
            { type: "script", text: "x" },
          ],
          images: [
            { src: "http://example.com/a.png" },
            { src: "https://example.com/b.png", alt: "b" },
          ],
          links: [
            { href: "javascript:alert(1)", label: "Bad" },
            { href: "https://example.com/n", label: "Next" },
          ],
          audit: { overallSafetyPosture: "CLEAN_DISARMED", aiExecutiveVerdict: "Looks fine." },
        },
      },
    });
    const r = await isolateInGhost("https://example.com/", true);
    if (!r.ok) throw new Error(r.error);
    expect(JSON.parse(String(fetchMock.mock.calls[0]?.[1]?.body))).toEqual({
      url: "https://example.com/",
      aiAudit: true,
    });
    expect(invoke).not.toHaveBeenCalled();
    // What the gateway sends is read into safe shapes: unknown block types, plain-http
    // images and script links are dropped.
    expect(r.isolated.title).toBe("Example");
    expect(r.isolated.blocks).toEqual([{ type: "p", text: "From the gateway" }]);
    expect(r.isolated.images).toEqual([{ src: "https://example.com/b.png", alt: "b" }]);
    expect(r.isolated.links).toEqual([
      { href: "https://example.com/n", label: "Next", isExternal: false },
    ]);
    expect(r.isolated.audit.aiExecutiveVerdict).toBe("Looks fine.");
    expect(r.isolated.metrics.scriptsDisarmed).toBe(0);
  });

  it.each([
    [
      "the gateway's error",
      { status: 422, body: { ok: false, error: "Blocked by policy" } },
      "Blocked by policy",
    ],
    ["the status when the body is not JSON", { status: 503 }, "HTTP 503"],
    [
      "the status when a success carries no document",
      { status: 200, body: { ok: true } },
      "HTTP 200",
    ],
    ["an unreachable gateway", undefined, "Unable to reach Air-Gap Ghost isolation gateway."],
  ])("outside the shell reports %s", async (_why, answer, error) => {
    setNative();
    setGateway(answer);
    await expect(isolateInGhost("https://example.com/", false)).resolves.toEqual({
      ok: false,
      error,
    });
  });

  it("inside the shell disarms the native fetch when the gateway fails", async () => {
    const invoke = setNative(async () => raw);
    setGateway({ status: 500, body: { ok: false } });
    const r = await isolateInGhost("http://example.com", false);
    expect(invoke).toHaveBeenCalledWith("ghost_fetch_raw", { url: "http://example.com" });
    if (!r.ok) throw new Error(r.error);
    expect(r.isolated.targetUrl).toBe("http://example.com");
    expect(r.isolated.finalUrl).toBe("https://example.com/");
    expect(r.isolated.title).toBe("Example & Co");
    expect(r.isolated.blocks).toEqual([{ type: "p", text: "Hello there, this is the page text." }]);
    expect(r.isolated.metrics.scriptsDisarmed).toBe(1);
    expect(r.isolated.metrics.cookiesDropped).toBe(2);
    expect(r.isolated.isolatedVia).toBe("Tovren Local Zero-Cookie Content-Disarm Engine");
  });

  it.each([
    ["the native error text", "Ghost fetch failed: timeout", "Ghost fetch failed: timeout"],
    ["a fixed text when the error has none", "", "Native Ghost fetch failed."],
  ])("inside the shell reports %s when the native fetch fails", async (_why, failure, error) => {
    setNative(async () => {
      throw failure;
    });
    setGateway();
    await expect(isolateInGhost("https://example.com/", false)).resolves.toEqual({
      ok: false,
      error,
    });
  });

  it("reports a native answer that is no record as a failed fetch", async () => {
    setNative(async () => null);
    setGateway();
    await expect(isolateInGhost("https://example.com/", false)).resolves.toEqual({
      ok: false,
      error: "Native Ghost fetch failed.",
    });
  });
});

describe("askGhostGateway", () => {
  it("gives up on a gateway that never answers", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (_input: string, init?: RequestInit) =>
          new Promise((_, reject) => {
            init?.signal?.addEventListener("abort", () => reject(init.signal?.reason));
          }),
      ),
    );
    const started = Date.now();
    await expect(askGhostGateway("https://example.com/", false, 50)).resolves.toEqual({
      ok: false,
      error: "Unable to reach Air-Gap Ghost isolation gateway.",
    });
    expect(Date.now() - started).toBeLessThan(5000);
  });
});
