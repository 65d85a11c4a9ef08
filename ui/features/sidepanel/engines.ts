// The panel's engines at work: the two probes run when the panel mounts, and local chat with
// its fallback order (Ollama, LM Studio, the webview's built-in model, the extractive engine).
// Every request carries a time-out; a failure of any kind moves on to the next engine.
import { extractiveSummary } from "./extractive";
import {
  ENGINE_BUILTIN,
  ENGINE_EXTRACTIVE,
  LMSTUDIO_ENDPOINT,
  LMSTUDIO_PROBE_MS,
  LOCAL_CHAT_MS,
  OFFLINE_PROBE,
  OLLAMA_ENDPOINT,
  OLLAMA_PROBE_MS,
  SYSTEM_INSTRUCTION,
  builtinPrompt,
  lmStudioChatBody,
  lmStudioEngine,
  lmStudioModels,
  lmStudioReply,
  ollamaChatBody,
  ollamaEngine,
  ollamaModels,
  ollamaReply,
  type RuntimeId,
  type RuntimeProbe,
} from "./runtime";
import { localHttp, viaFetch } from "./transport";

export interface AcceleratorProbe {
  supported: boolean;
  adapterName: string;
  architecture: string;
  vendor: string;
  hasWindowAi: boolean;
}

type Fetch = typeof fetch;

// The webview's built-in language model, where it has one (two shapes of the same API exist).
interface PromptSession {
  prompt(text: string): Promise<string>;
  destroy?: () => void;
}
interface PromptApi {
  create(options: Record<string, unknown>): Promise<PromptSession>;
}

function builtinModelApi(): { api: PromptApi; legacy: boolean } | null {
  const g = globalThis as unknown as {
    LanguageModel?: PromptApi;
    ai?: { languageModel?: PromptApi };
  };
  if (g.LanguageModel && typeof g.LanguageModel.create === "function") {
    return { api: g.LanguageModel, legacy: false };
  }
  const legacy = g.ai?.languageModel;
  if (legacy && typeof legacy.create === "function") return { api: legacy, legacy: true };
  return null;
}

interface GpuAdapterInfo {
  description?: string;
  device?: string;
  architecture?: string;
  vendor?: string;
}
interface GpuLike {
  requestAdapter(options: { powerPreference: string }): Promise<{
    info?: GpuAdapterInfo;
    requestAdapterInfo?: () => Promise<GpuAdapterInfo>;
  } | null>;
}

export async function probeAccelerator(): Promise<AcceleratorProbe> {
  const unsupported = (adapterName: string, architecture = ""): AcceleratorProbe => ({
    supported: false,
    adapterName,
    architecture,
    vendor: "",
    hasWindowAi: builtinModelApi() !== null,
  });
  if (typeof navigator === "undefined")
    return { ...unsupported("Unsupported"), hasWindowAi: false };
  const gpu = (navigator as unknown as { gpu?: GpuLike }).gpu;
  if (!gpu) return unsupported("CPU Extractive Fallback (WebGPU disabled)", "wasm-simd");
  try {
    const adapter = await gpu.requestAdapter({ powerPreference: "high-performance" });
    if (!adapter) return unsupported("No discrete/integrated WebGPU adapter returned");
    const info =
      adapter.info ?? (adapter.requestAdapterInfo ? await adapter.requestAdapterInfo() : {});
    return {
      supported: true,
      adapterName: info.description || info.device || "Hardware WebGPU Accelerator Ready",
      architecture: info.architecture ?? "",
      vendor: info.vendor ?? "",
      hasWindowAi: builtinModelApi() !== null,
    };
  } catch {
    return unsupported("WebGPU Restricted by OS/Browser Policy");
  }
}

/** Ollama first, then LM Studio, then the built-in extractive engine. Never fails. */
export async function probeLocalRuntime(fetchFn?: Fetch): Promise<RuntimeProbe> {
  const http = fetchFn ? viaFetch(fetchFn) : localHttp();
  try {
    const models = ollamaModels(
      await http(OLLAMA_ENDPOINT + "/api/tags", "GET", undefined, OLLAMA_PROBE_MS),
    );
    if (models) return { reachable: true, runtime: "ollama", endpoint: OLLAMA_ENDPOINT, models };
  } catch {
    // Not running, or too slow: try the next one.
  }
  try {
    const models = lmStudioModels(
      await http(LMSTUDIO_ENDPOINT + "/v1/models", "GET", undefined, LMSTUDIO_PROBE_MS),
    );
    if (models) {
      return { reachable: true, runtime: "lmstudio", endpoint: LMSTUDIO_ENDPOINT, models };
    }
  } catch {
    // Not running either: the extractive engine is always there.
  }
  return OFFLINE_PROBE;
}

export interface ChatAnswer {
  a: string;
  citations: string[];
  engine: string;
}

export interface LocalChatOptions {
  fetchFn?: Fetch;
  timeoutMs?: number;
  /** Whether the webview's built-in model may be tried (tests switch it off). */
  builtin?: boolean;
}

async function askBuiltinModel(context: string, prompt: string): Promise<string> {
  const found = builtinModelApi();
  if (!found) return "";
  const session = await found.api.create(
    found.legacy
      ? { systemPrompt: SYSTEM_INSTRUCTION }
      : { initialPrompts: [{ role: "system", content: SYSTEM_INSTRUCTION }] },
  );
  try {
    const reply = await session.prompt(builtinPrompt(context, prompt));
    return typeof reply === "string" ? reply.trim() : "";
  } finally {
    session.destroy?.();
  }
}

/**
 * Answers a prompt about a context on this machine. The first engine that gives a non-empty
 * reply wins; the extractive engine always answers. Citations come from the extractive engine.
 */
export async function localChat(
  runtime: RuntimeId,
  model: string,
  context: string,
  prompt: string,
  options: LocalChatOptions = {},
): Promise<ChatAnswer> {
  const http = options.fetchFn ? viaFetch(options.fetchFn) : localHttp();
  const timeoutMs = options.timeoutMs ?? LOCAL_CHAT_MS;
  const cited = () => extractiveSummary(context, prompt).citations;

  if (runtime === "ollama") {
    try {
      const reply = ollamaReply(
        await http(
          OLLAMA_ENDPOINT + "/api/chat",
          "POST",
          ollamaChatBody(model, context, prompt),
          timeoutMs,
        ),
      );
      if (reply) return { a: reply, citations: cited(), engine: ollamaEngine(model) };
    } catch {
      // Fall through.
    }
  }
  if (runtime === "lmstudio") {
    try {
      const reply = lmStudioReply(
        await http(
          LMSTUDIO_ENDPOINT + "/v1/chat/completions",
          "POST",
          lmStudioChatBody(model, context, prompt),
          timeoutMs,
        ),
      );
      if (reply) return { a: reply, citations: cited(), engine: lmStudioEngine(model) };
    } catch {
      // Fall through.
    }
  }
  if (options.builtin !== false) {
    try {
      const reply = await withTimeout(askBuiltinModel(context, prompt), timeoutMs);
      if (reply) return { a: reply, citations: cited(), engine: ENGINE_BUILTIN };
    } catch {
      // Fall through.
    }
  }
  const summary = extractiveSummary(context, prompt);
  return { a: summary.answer, citations: summary.citations, engine: ENGINE_EXTRACTIVE };
}

function withTimeout<T>(promise: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("timed out")), ms);
    promise.then(
      (v) => {
        clearTimeout(timer);
        resolve(v);
      },
      (e: unknown) => {
        clearTimeout(timer);
        reject(e instanceof Error ? e : new Error(String(e)));
      },
    );
  });
}
