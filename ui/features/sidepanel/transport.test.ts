// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { localChat, probeLocalRuntime } from "./engines";
import { ENGINE_EXTRACTIVE } from "./runtime";
import { localHttp, viaRelay } from "./transport";
import type { LocalRelayReply } from "../../bridge";

type Relay = (
  url: string,
  method: "GET" | "POST",
  body: string | null,
  timeoutMs: number,
) => Promise<LocalRelayReply>;

const reply = (body: unknown, status = 200): Promise<LocalRelayReply> =>
  Promise.resolve({ status, body: JSON.stringify(body) });

afterEach(() => {
  vi.useRealTimers();
  delete (window as { __TOVREN__?: unknown }).__TOVREN__;
});

describe("the native relay to the local model servers", () => {
  it("sends the method, the body as JSON text and the time-out, and reads the answer", async () => {
    const relay = vi.fn<Relay>(() => reply({ message: { content: "hi" } }));
    const http = viaRelay(relay);
    expect(await http("http://127.0.0.1:11434/api/chat", "POST", { model: "m" }, 900)).toEqual({
      message: { content: "hi" },
    });
    expect(await http("http://127.0.0.1:11434/api/tags", "GET", undefined, 1400)).toEqual({
      message: { content: "hi" },
    });
    expect(relay.mock.calls).toEqual([
      ["http://127.0.0.1:11434/api/chat", "POST", '{"model":"m"}', 900],
      ["http://127.0.0.1:11434/api/tags", "GET", null, 1400],
    ]);
  });

  it.each<[string, Relay]>([
    ["an error status", () => reply({ error: "forbidden" }, 403)],
    ["a body that is not JSON", () => Promise.resolve({ status: 200, body: "<html>" })],
    ["the native refusal", () => Promise.reject(new Error("Local relay refused: ..."))],
  ])("rejects on %s", async (_, relay) => {
    await expect(
      viaRelay(relay)("http://127.0.0.1:1234/v1/models", "GET", null, 50),
    ).rejects.toThrow();
  });

  it("gives up when the bridge never answers", async () => {
    vi.useFakeTimers();
    const pending = viaRelay(() => new Promise<LocalRelayReply>(() => {}))(
      "http://127.0.0.1:11434/api/tags",
      "GET",
      undefined,
      1400,
    );
    const settled = expect(pending).rejects.toThrow("timed out");
    await vi.advanceTimersByTimeAsync(1900);
    await settled;
  });

  it("is what the panel uses inside the desktop shell, for the probe and the chat", async () => {
    const calls: [string, Record<string, unknown>][] = [];
    (window as { __TOVREN__?: unknown }).__TOVREN__ = {
      invoke(command: string, args: Record<string, unknown>) {
        calls.push([command, args]);
        if (args.url === "http://127.0.0.1:11434/api/tags") {
          return reply({ models: [{ name: "llama3.2:3b" }] });
        }
        if (args.url === "http://127.0.0.1:11434/api/chat") {
          return reply({ message: { content: "From the relay." } });
        }
        return Promise.reject(new Error("Local relay failed: connection refused"));
      },
    };
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const probe = await probeLocalRuntime();
    expect(probe.runtime).toBe("ollama");
    const answer = await localChat("ollama", "llama3.2:3b", "Some text.", "Q?", { builtin: false });
    expect(answer.a).toBe("From the relay.");
    expect(fetchSpy).not.toHaveBeenCalled();
    expect(calls.map(([c, a]) => [c, a.method, a.url])).toEqual([
      ["relay_local_model_native", "GET", "http://127.0.0.1:11434/api/tags"],
      ["relay_local_model_native", "POST", "http://127.0.0.1:11434/api/chat"],
    ]);
    fetchSpy.mockRestore();
  });

  it("falls through to the extractive engine when the relay fails", async () => {
    (window as { __TOVREN__?: unknown }).__TOVREN__ = {
      invoke: () => Promise.reject(new Error("Local relay failed: connection refused")),
    };
    const answer = await localChat("lmstudio", "phi-4", "A harbour opened in 1840.", "Q?", {
      builtin: false,
    });
    expect(answer.engine).toBe(ENGINE_EXTRACTIVE);
    expect(localHttp).toBeTypeOf("function");
  });
});
