// The relay to the model servers on this machine (Ollama, LM Studio). They refuse a request
// that carries the browser's own origin unless told otherwise, so inside the desktop shell the
// native side sends it for the page, without an origin, to those two servers only.
import { invokeNative } from "./native";
import type { LocalRelayReply } from "./types";

/**
 * Sends one request to a local model server. Resolves with the server's status and body
 * (whatever the status); rejects with the native refusal or failure text, or outside the shell.
 */
export function relayLocalModel(
  url: string,
  method: "GET" | "POST",
  body: string | null,
  timeoutMs: number,
): Promise<LocalRelayReply> {
  return invokeNative<LocalRelayReply>("relay_local_model_native", {
    url,
    method,
    body,
    timeoutMs,
  });
}
