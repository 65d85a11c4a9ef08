// Local model servers on the loopback interface and what the panel makes of their answers:
// the model lists of Ollama and LM Studio, the chat requests, and the engine labels.

export type RuntimeId = "ollama" | "lmstudio" | "offline-extractive";

export interface LocalModel {
  name: string;
  sizeGb: string;
  family: string;
}

export interface RuntimeProbe {
  reachable: boolean;
  runtime: RuntimeId;
  endpoint: string;
  models: LocalModel[];
}

export const OLLAMA_ENDPOINT = "http://127.0.0.1:11434";
export const LMSTUDIO_ENDPOINT = "http://127.0.0.1:1234";
export const OLLAMA_PROBE_MS = 1400;
export const LMSTUDIO_PROBE_MS = 1200;
/** How long a local model may take to answer before the next engine is tried. */
export const LOCAL_CHAT_MS = 120_000;

export const OFFLINE_MODEL = "tovren-offline-textrank-v4";
export const OFFLINE_PROBE: RuntimeProbe = {
  reachable: true,
  runtime: "offline-extractive",
  endpoint: "in-memory://textrank-wasm",
  models: [{ name: OFFLINE_MODEL, sizeGb: "0 MB (Built-in RAM)", family: "Deterministic NLP" }],
};

export const LOCAL_CONTEXT_CHARS = 14_000;
export const BUILTIN_CONTEXT_CHARS = 6_000;

export const SYSTEM_INSTRUCTION =
  "You run offline on the user's own device. Answer concisely and accurately, using only facts " +
  "from the document context; say so when the context does not hold the answer.";

export const ENGINE_BUILTIN = "Browser Built-in WebGPU Nano Model (100% Offline)";
export const ENGINE_EXTRACTIVE = "Tovren In-RAM TextRank Engine (Zero Network Air-Gap)";
export const ENGINE_CLOUD = "Tovren Keelstone Deep Reader";

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function text(v: unknown): string {
  return typeof v === "string" ? v : "";
}

/** Models of an Ollama "/api/tags" answer; null when the answer is not that shape. */
export function ollamaModels(body: unknown): LocalModel[] | null {
  if (!isRecord(body) || !Array.isArray(body.models)) return null;
  return body.models.filter(isRecord).map((m) => {
    const details = isRecord(m.details) ? m.details : {};
    const size = typeof m.size === "number" && m.size > 0 ? m.size : 0;
    return {
      name: text(m.name) || text(m.model),
      sizeGb: size ? (size / 1024 ** 3).toFixed(1) + " GB" : "Local",
      family: text(details.family) || text(details.parameter_size) || "GGUF",
    };
  });
}

/** Models of an OpenAI-compatible "/v1/models" answer (LM Studio); null when not that shape. */
export function lmStudioModels(body: unknown): LocalModel[] | null {
  if (!isRecord(body) || !Array.isArray(body.data)) return null;
  return body.data
    .filter(isRecord)
    .map((m) => ({ name: text(m.id), sizeGb: "Local GPU", family: "LM Studio" }));
}

export interface ChatMessage {
  role: "system" | "user";
  content: string;
}

/** The document a local model reads: its first 14,000 characters. */
export function localContext(context: string): string {
  return context.slice(0, LOCAL_CONTEXT_CHARS);
}

/** The document the webview's built-in model reads: its first 6,000 characters. */
export function builtinContext(context: string): string {
  return context.slice(0, BUILTIN_CONTEXT_CHARS);
}

export function chatMessages(context: string, prompt: string): ChatMessage[] {
  return [
    { role: "system", content: SYSTEM_INSTRUCTION },
    {
      role: "user",
      content: "DOCUMENT CONTEXT:\n" + localContext(context) + "\n\nUSER QUESTION: " + prompt,
    },
  ];
}

export function builtinPrompt(context: string, prompt: string): string {
  return "DOCUMENT:\n" + builtinContext(context) + "\n\nQUESTION: " + prompt;
}

export function ollamaChatBody(model: string, context: string, prompt: string) {
  return { model, stream: false, messages: chatMessages(context, prompt) };
}

export function lmStudioChatBody(model: string, context: string, prompt: string) {
  return { model, messages: chatMessages(context, prompt), temperature: 0.2 };
}

/** The reply text of an Ollama "/api/chat" answer ("" when there is none). */
export function ollamaReply(body: unknown): string {
  if (!isRecord(body) || !isRecord(body.message)) return "";
  return text(body.message.content).trim();
}

/** The reply text of an OpenAI-compatible chat completion ("" when there is none). */
export function lmStudioReply(body: unknown): string {
  if (!isRecord(body) || !Array.isArray(body.choices) || !isRecord(body.choices[0])) return "";
  const message = body.choices[0].message;
  return isRecord(message) ? text(message.content).trim() : "";
}

export function ollamaEngine(model: string): string {
  return `Local Ollama (${model} @ ${OLLAMA_ENDPOINT.replace(/^http:\/\//, "")})`;
}

export function lmStudioEngine(model: string): string {
  return `Local LM Studio (${model} @ ${LMSTUDIO_ENDPOINT.replace(/^http:\/\//, "")})`;
}
