// The developer lab's tools: JSON formatting, JWT decoding, digests, Base64 and fresh keys.
// Everything runs on the text in the page; nothing is sent anywhere.

export const JWT_NEEDS_PARTS = "Paste a valid 3-part JWT (header.payload.signature) above.";

export function formatJson(text: string): string {
  return JSON.stringify(JSON.parse(text), null, 2);
}

function base64UrlToText(part: string): string {
  const b64 = part.replace(/-/g, "+").replace(/_/g, "/");
  const padded = b64 + "=".repeat((4 - (b64.length % 4)) % 4);
  const binary = atob(padded);
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
}

/** The decoded header and payload, or the message to show. */
export function decodeJwt(
  token: string,
): { header: unknown; payload: unknown } | { error: string } {
  const parts = token.trim().split(".");
  if (parts.length < 2) return { error: JWT_NEEDS_PARTS };
  try {
    return {
      header: JSON.parse(base64UrlToText(parts[0]!)),
      payload: JSON.parse(base64UrlToText(parts[1]!)),
    };
  } catch (e) {
    return { error: "JWT decode error: " + (e instanceof Error ? e.message : String(e)) };
  }
}

export function hex(bytes: ArrayBuffer | Uint8Array): string {
  return [...new Uint8Array(bytes)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

export async function digestHex(algorithm: "SHA-256" | "SHA-512", text: string): Promise<string> {
  return hex(await crypto.subtle.digest(algorithm, new TextEncoder().encode(text)));
}

export function base64Utf8(text: string): string {
  let binary = "";
  for (const b of new TextEncoder().encode(text)) binary += String.fromCharCode(b);
  return btoa(binary);
}

/** A random version-4 UUID and 32 random bytes in hex, from the secure random source. */
export function generateKey(): { uuid: string; keyHex: string } {
  return { uuid: crypto.randomUUID(), keyHex: hex(crypto.getRandomValues(new Uint8Array(32))) };
}
