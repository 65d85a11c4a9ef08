// The maker's cloud reader and tool bridge. Every call has a time-out and answers null on any
// failure (transport, status, not JSON, ok not true), so callers keep their state or fall back.
import { cloudRequest } from "../../bridge/cloud";

export const CLOUD_TIMEOUT_MS = 25_000;

export type CloudBody = Record<string, unknown>;

async function post(path: string, payload: unknown, timeoutMs: number): Promise<CloudBody | null> {
  try {
    const answer = await cloudRequest(path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(payload),
      signal: AbortSignal.timeout(timeoutMs),
    });
    const body = answer.body;
    if (!answer.ok || typeof body !== "object" || body === null || Array.isArray(body)) return null;
    return (body as CloudBody).ok === true ? (body as CloudBody) : null;
  } catch {
    return null;
  }
}

/** POST "/api/ai/deep-reader" with a mode ("analyze", "chat", "compare_tabs", "translate"). */
export function deepReader(payload: CloudBody, timeoutMs = CLOUD_TIMEOUT_MS) {
  return post("/api/ai/deep-reader", payload, timeoutMs);
}

/** POST "/api/ai/mcp-bridge" with an action ("hermes_evolve", "discover", "call_tool"). */
export function mcpBridge(payload: CloudBody, timeoutMs = CLOUD_TIMEOUT_MS) {
  return post("/api/ai/mcp-bridge", payload, timeoutMs);
}

export function textField(body: CloudBody | null, ...keys: string[]): string {
  if (!body) return "";
  for (const k of keys) {
    const v = body[k];
    if (typeof v === "string" && v.trim()) return v;
  }
  return "";
}

export function listOfText(v: unknown): string[] {
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === "string" && x !== "") : [];
}
