// How the panel reaches the model servers on this machine. A page of the desktop shell goes
// through the native relay: Ollama and LM Studio refuse the browser's own origin out of the
// box, and the relay sends no origin. Anywhere else the page fetches them itself.
import { isNativeShell, relayLocalModel } from "../../bridge";

/** One JSON request to a local server: the parsed answer, or a rejection of any kind. */
export type LocalHttp = (
  url: string,
  method: "GET" | "POST",
  body: unknown,
  timeoutMs: number,
) => Promise<unknown>;

type Fetch = typeof fetch;
type Relay = typeof relayLocalModel;

export function viaFetch(fetchFn: Fetch): LocalHttp {
  return async (url, method, body, timeoutMs) => {
    const signal = AbortSignal.timeout(timeoutMs);
    const response = await fetchFn(
      url,
      method === "GET"
        ? { signal }
        : {
            method,
            headers: { "Content-Type": "application/json" },
            body: JSON.stringify(body),
            signal,
          },
    );
    if (!response.ok) throw new Error("HTTP " + response.status);
    return response.json();
  };
}

/** Rejects when `signal` fires, so a bridge call that never answers still ends. */
function untilAborted(signal: AbortSignal): Promise<never> {
  return new Promise((_, reject) => {
    signal.addEventListener("abort", () => reject(new Error("timed out")), { once: true });
  });
}

export function viaRelay(relay: Relay = relayLocalModel): LocalHttp {
  return async (url, method, body, timeoutMs) => {
    // The native side bounds the request by the same time; this bounds the bridge as well.
    const reply = await Promise.race([
      relay(url, method, method === "GET" ? null : JSON.stringify(body), timeoutMs),
      untilAborted(AbortSignal.timeout(timeoutMs + 500)),
    ]);
    if (reply.status < 200 || reply.status > 299) throw new Error("HTTP " + reply.status);
    return JSON.parse(reply.body) as unknown;
  };
}

/** The relay inside the desktop shell, the page's own fetch elsewhere. */
export function localHttp(): LocalHttp {
  return isNativeShell() ? viaRelay() : viaFetch(fetch);
}
