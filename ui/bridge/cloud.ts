// The maker's cloud service: a fallback data source and the home of cloud-only features.
// Every request here is allowed to fail; callers fall back on their own.

/** Origin of the cloud service, fixed at build time. */
export const cloudOrigin: string = __TOVREN_CLOUD_ORIGIN__.replace(/\/+$/, "");

/**
 * Whether a request to `origin` can ever be answered. Names under the top-level label "invalid"
 * never resolve (RFC 6761, section 6.4), so asking one only waits for the failure; an empty or
 * malformed origin has nothing to ask.
 */
export function originCanAnswer(origin: string): boolean {
  let host: string;
  try {
    host = new URL(origin).hostname.toLowerCase().replace(/\.$/, "");
  } catch {
    return false;
  }
  return host !== "" && host !== "invalid" && !host.endsWith(".invalid");
}

/**
 * False when the build's cloud origin can never answer (the placeholder origin of a build made
 * without a cloud service): callers that only fall back on a failure may skip the request.
 */
export const cloudCanAnswer: boolean = originCanAnswer(cloudOrigin);

export const CLOUD_TIMEOUT_MS = 10_000;

/** An answer of the cloud service: its status and its body read as JSON (null when not JSON). */
export interface CloudAnswer {
  ok: boolean;
  status: number;
  body: unknown;
}

/** Sends one request to the cloud origin; throws only when the request itself fails. */
export async function cloudRequest(path: string, init?: RequestInit): Promise<CloudAnswer> {
  // Never wait on the cloud for ever: without a signal of the caller's, give up after 10 s.
  const response = await fetch(cloudOrigin + path, {
    ...init,
    signal: init?.signal ?? AbortSignal.timeout(CLOUD_TIMEOUT_MS),
  });
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    body = null;
  }
  return { ok: response.ok, status: response.status, body };
}

export function cloudGet(path: string): Promise<CloudAnswer> {
  return cloudRequest(path);
}

export function cloudPost(path: string, payload: unknown): Promise<CloudAnswer> {
  return cloudRequest(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(payload),
  });
}

export function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/** The list under `key` of a successful JSON object answer, else null. */
export function listField<T>(answer: CloudAnswer, key: string): T[] | null {
  if (!answer.ok || !isRecord(answer.body)) return null;
  const list = answer.body[key];
  return Array.isArray(list) ? (list as T[]) : null;
}
