// The panel's state for the life of the page (it survives closing and reopening the panel),
// read by the components with useSyncExternalStore, and the actions that change it.
import { useSyncExternalStore } from "react";
import {
  DEFAULT_SKILL_STEPS,
  MCP_SERVERS_KEY,
  SKILLS_KEY,
  loadServers,
  loadSkills,
  localDate,
  readStored,
  readTools,
  skillFromMarkdown,
  slugify,
  upsertServer,
  writeStored,
  type Skill,
  type ToolServer,
} from "../settings";
import { deepReader, listOfText, mcpBridge, textField } from "./cloud";
import {
  CLOUD_TEXT_CHARS,
  SUMMARY_PROMPT,
  UPLOAD_TEXT_CHARS,
  compareUrls,
  countWords,
  documentFromAnalysis,
  readingTime,
  tabPageUrl,
  type LoadedDocument,
  type PanelTab,
} from "./document";
import { localChat, probeAccelerator, probeLocalRuntime, type AcceleratorProbe } from "./engines";
import { loadPageLocally } from "./localPage";
import {
  ENGINE_CLOUD,
  LOCAL_CONTEXT_CHARS,
  OFFLINE_MODEL,
  type RuntimeId,
  type RuntimeProbe,
} from "./runtime";

export interface ChatEntry {
  q: string;
  a: string;
  citations: string[];
  engine: string;
}

export interface EngineText {
  text: string;
  engine: string;
}

export interface PanelState {
  accelerator: AcceleratorProbe | null;
  /** null until the probe has settled. */
  probe: RuntimeProbe | null;
  runtime: RuntimeId;
  model: string;
  localMode: boolean;
  doc: LoadedDocument | null;
  chat: ChatEntry[];
  comparison: EngineText | null;
  translation: (EngineText & { lang: string }) | null;
  targetLang: string;
  skills: Skill[];
  servers: ToolServer[];
  hermesResult: EngineText | null;
  toolResult: string;
  /** What is running now ("analyze", "ask", …), or "". */
  busy: string;
}

function initialState(): PanelState {
  return {
    accelerator: null,
    probe: null,
    runtime: "offline-extractive",
    model: OFFLINE_MODEL,
    localMode: false,
    doc: null,
    chat: [],
    comparison: null,
    translation: null,
    targetLang: "fr",
    skills: loadSkills(readStored(SKILLS_KEY)),
    servers: loadServers(readStored(MCP_SERVERS_KEY)),
    hermesResult: null,
    toolResult: "",
    busy: "",
  };
}

let state: PanelState | null = null;
const listeners = new Set<() => void>();

export function getPanelState(): PanelState {
  state ??= initialState();
  return state;
}

function set(patch: Partial<PanelState> | ((s: PanelState) => Partial<PanelState>)): void {
  const s = getPanelState();
  state = { ...s, ...(typeof patch === "function" ? patch(s) : patch) };
  for (const l of listeners) l();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function usePanel<T>(select: (s: PanelState) => T): T {
  return useSyncExternalStore(subscribe, () => select(getPanelState()));
}

/** Forgets everything (the session wipe, and tests). */
export function resetPanel(): void {
  state = initialState();
  probing = null;
  for (const l of listeners) l();
}

export const TRANSLATION_TARGETS: readonly { code: string; label: string }[] = [
  { code: "fr", label: "Français (French)" },
  { code: "en", label: "English" },
  { code: "es", label: "Español (Spanish)" },
  { code: "ar", label: "العربية (Arabic)" },
  { code: "tzm", label: "Tamazight ⵣ (Amazigh)" },
  { code: "de", label: "Deutsch (German)" },
  { code: "pt", label: "Português" },
  { code: "zh", label: "中文 (Chinese)" },
  { code: "ja", label: "日本語 (Japanese)" },
];

/** What the panel knows of the browser when an action runs. */
export interface PanelContext {
  activeTab: PanelTab | undefined;
  visibleTabs: readonly PanelTab[];
}

let probing: Promise<void> | null = null;

/** Both probes, once per page: the first listed model becomes the selected one. */
export function runProbes(): Promise<void> {
  probing ??= (async () => {
    const [accelerator, probe] = await Promise.all([probeAccelerator(), probeLocalRuntime()]);
    set({
      accelerator,
      probe,
      runtime: probe.runtime,
      model: probe.models[0]?.name ?? OFFLINE_MODEL,
    });
  })();
  return probing;
}

export function reprobe(): Promise<void> {
  probing = null;
  set({ probe: null });
  return runProbes();
}

export const panel = {
  setLocalMode(on: boolean) {
    set({ localMode: on });
  },
  selectModel(runtime: RuntimeId, model: string) {
    set({ runtime, model });
  },
  setTargetLang(code: string) {
    set({ targetLang: code });
  },
  /** A local model server is known to answer. */
  hasLocalServer(): boolean {
    const s = getPanelState();
    return s.runtime === "ollama" || s.runtime === "lmstudio";
  },
};

async function running<T>(what: string, work: () => Promise<T>): Promise<T | undefined> {
  if (getPanelState().busy) return undefined;
  set({ busy: what });
  try {
    return await work();
  } finally {
    set({ busy: "" });
  }
}

function chatLocally(context: string, prompt: string) {
  const s = getPanelState();
  return localChat(s.runtime, s.model, context, prompt);
}

// A document read on this machine: the summary by the local engines.
async function localDocument(
  title: string,
  text: string,
  headings: string[] = [],
  tables: LoadedDocument["tables"] = [],
): Promise<LoadedDocument> {
  const summary = await chatLocally(text, SUMMARY_PROMPT);
  const words = countWords(text);
  return {
    title,
    cleanText: text,
    executiveSummary: summary.a,
    wordCount: words,
    readingTime: readingTime(words),
    headings,
    tables,
    engine: summary.engine,
  };
}

/**
 * Analyse the page: the cloud reader first; when it does not answer, inside the desktop shell
 * the page is fetched and read here and summarised by the local engines.
 */
export function analyzePage(ctx: PanelContext): Promise<void> {
  return running("analyze", async () => {
    const url = tabPageUrl(ctx.activeTab);
    const loaded = getPanelState().doc?.cleanText;
    const body = await deepReader({
      mode: "analyze",
      url,
      ...(loaded ? { documentText: loaded } : {}),
    });
    const doc = documentFromAnalysis(body, ENGINE_CLOUD);
    if (doc) {
      set({ doc });
      return;
    }
    const page = await loadPageLocally(url);
    if (!page) return;
    set({
      doc: await localDocument(page.title || "Active Page", page.text, page.headings, page.tables),
    });
  }).then(() => undefined);
}

async function fileBase64(file: Blob): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

/** An uploaded document: a PDF goes to the cloud; text is read here or by the cloud. */
export function uploadDocument(file: File): Promise<void> {
  return running("upload", async () => {
    if (file.name.toLowerCase().endsWith(".pdf")) {
      const body = await deepReader({
        mode: "analyze",
        documentTitle: file.name,
        pdfBase64: await fileBase64(file),
      });
      const doc = documentFromAnalysis(body, ENGINE_CLOUD);
      if (doc) set({ doc: { ...doc, title: doc.title === "Active Page" ? file.name : doc.title } });
      return;
    }
    const text = (await file.text()).slice(0, UPLOAD_TEXT_CHARS);
    if (!getPanelState().localMode) {
      const body = await deepReader({
        mode: "analyze",
        documentTitle: file.name,
        documentText: text.slice(0, CLOUD_TEXT_CHARS),
      });
      const doc = documentFromAnalysis(body, ENGINE_CLOUD);
      if (doc) {
        set({ doc: { ...doc, title: doc.title === "Active Page" ? file.name : doc.title } });
        return;
      }
    }
    // Local mode, or the cloud did not answer: the document is still read, on this machine.
    set({ doc: await localDocument(file.name, text) });
  }).then(() => undefined);
}

/** Pasted text becomes the loaded document. */
export function loadText(title: string, text: string): Promise<void> {
  const clean = text.slice(0, UPLOAD_TEXT_CHARS);
  if (!clean.trim()) return Promise.resolve();
  return running("upload", async () => {
    set({ doc: await localDocument(title, clean) });
  }).then(() => undefined);
}

function activeContext(ctx: PanelContext): string {
  return getPanelState().doc?.cleanText || ctx.activeTab?.query || ctx.activeTab?.url || "";
}

/** A question about the page or document. */
export function ask(ctx: PanelContext, question: string): Promise<void> {
  const q = question.trim();
  if (!q) return Promise.resolve();
  return running("ask", async () => {
    const s = getPanelState();
    let entry: ChatEntry | null = null;
    if (!s.localMode) {
      const body = await deepReader({
        mode: "chat",
        ...(s.doc ? {} : { url: tabPageUrl(ctx.activeTab) }),
        documentTitle: s.doc?.title ?? ctx.activeTab?.title ?? "",
        documentText: (s.doc?.cleanText ?? "").slice(0, CLOUD_TEXT_CHARS),
        question: q,
      });
      const a = textField(body, "answer", "text", "reply");
      if (a) entry = { q, a, citations: listOfText(body?.citations), engine: ENGINE_CLOUD };
    }
    if (!entry) {
      const answer = await chatLocally(activeContext(ctx), q);
      entry = { q, ...answer };
    }
    const e = entry;
    set((st) => ({ chat: [e, ...st.chat] }));
  }).then(() => undefined);
}

// The text of each compared page for a local model: fetched here when the shell allows it,
// else the tabs' titles and addresses.
async function comparisonContext(tabs: readonly PanelTab[]): Promise<string> {
  const urls = compareUrls(tabs).slice(0, 4);
  const share = Math.floor(LOCAL_CONTEXT_CHARS / Math.max(1, urls.length)) - 200;
  const parts = await Promise.all(
    urls.map(async (url, i) => {
      const tab = tabs.find((t) => tabPageUrl(t) === url);
      const page = await loadPageLocally(url);
      const head = `SOURCE ${i + 1}: ${tab?.title || page?.title || url} (${url})`;
      return page ? head + "\n" + page.text.slice(0, share) : head;
    }),
  );
  return parts.join("\n\n");
}

export const COMPARE_PROMPT =
  "Compare the sources above: say what they agree on, where they differ, and which source " +
  "says what. Answer in short paragraphs.";

/** Compares the open tabs: the cloud reader, else a local model server when one answers. */
export function compareTabs(ctx: PanelContext): Promise<void> {
  const urls = compareUrls(ctx.visibleTabs);
  if (urls.length === 0) return Promise.resolve();
  return running("compare", async () => {
    const body = await deepReader({ mode: "compare_tabs", compareUrls: urls });
    const synthesis = textField(body, "synthesis", "comparison", "text");
    if (synthesis) {
      set({ comparison: { text: synthesis, engine: ENGINE_CLOUD } });
      return;
    }
    if (!panel.hasLocalServer()) return;
    const answer = await chatLocally(await comparisonContext(ctx.visibleTabs), COMPARE_PROMPT);
    if (answer.engine.startsWith("Local "))
      set({ comparison: { text: answer.a, engine: answer.engine } });
  }).then(() => undefined);
}

export function translatePrompt(label: string): string {
  return (
    `Translate the document into ${label}. Keep the meaning, names and numbers; reply with ` +
    "the translation only."
  );
}

/** Translates the loaded text (or the page): the cloud, else a local model server. */
export function translate(ctx: PanelContext): Promise<void> {
  return running("translate", async () => {
    const s = getPanelState();
    const lang = s.targetLang;
    const text = s.doc?.cleanText ?? "";
    const body = await deepReader({
      mode: "translate",
      ...(text
        ? { documentText: text.slice(0, CLOUD_TEXT_CHARS) }
        : { url: tabPageUrl(ctx.activeTab) }),
      targetLang: lang,
    });
    const translated = textField(body, "translatedText");
    if (translated) {
      set({ translation: { text: translated, engine: ENGINE_CLOUD, lang } });
      return;
    }
    if (!panel.hasLocalServer()) return;
    let source = text;
    if (!source) source = (await loadPageLocally(tabPageUrl(ctx.activeTab)))?.text ?? "";
    if (!source) return;
    const label = TRANSLATION_TARGETS.find((t) => t.code === lang)?.label ?? lang;
    const answer = await chatLocally(source, translatePrompt(label));
    if (answer.engine.startsWith("Local ")) {
      set({ translation: { text: answer.a, engine: answer.engine, lang } });
    }
  }).then(() => undefined);
}

// ---- Skills and tool servers ----------------------------------------------------------------

function storeSkills(skills: Skill[]) {
  set({ skills });
  writeStored(SKILLS_KEY, skills);
}

function storeServers(servers: ToolServer[]) {
  set({ servers });
  writeStored(MCP_SERVERS_KEY, servers);
}

/** Runs a goal through the agent: an existing skill is refined, else a new one is learned. */
export function evolveSkill(
  ctx: PanelContext,
  goal: string,
  skillId: string | null,
): Promise<void> {
  const taskGoal = goal.trim();
  if (!taskGoal) return Promise.resolve();
  return running("hermes", async () => {
    const existing = getPanelState().skills.find((s) => s.id === skillId) ?? null;
    const body = await mcpBridge({
      action: "hermes_evolve",
      taskGoal,
      existingSteps: existing?.steps ?? [],
      context: activeContext(ctx) || "Tovren Workspace",
    });
    if (!body) return;
    const skillField =
      typeof body.skill === "object" && body.skill !== null
        ? (body.skill as Record<string, unknown>)
        : {};
    const field = (k: string) => textField(skillField, k) || textField(body, k);
    const refined = listOfText(body.refinedSteps ?? skillField.steps ?? body.steps);
    set({
      hermesResult: {
        text: textField(body, "result", "text", "answer") || "Skill updated.",
        engine: "Hermes via cloud bridge",
      },
    });
    const today = localDate(Date.now());
    const skills = getPanelState().skills;
    if (existing) {
      storeSkills(
        skills.map((s) =>
          s.id === existing.id
            ? {
                ...s,
                version: s.version + 1,
                executions: s.executions + 1,
                steps: refined.length ? refined : s.steps,
                lastRefinedAt: today,
              }
            : s,
        ),
      );
      return;
    }
    const learned: Skill = {
      id: "skill-" + Date.now(),
      slug: field("slug") ? slugify(field("slug")) : "hermes-learned-skill",
      name: field("name") || taskGoal.slice(0, 42),
      description: field("description") || "Procedural skill learned from: " + taskGoal,
      version: 1,
      executions: 1,
      triggers: [(taskGoal.split(/\s+/)[0] ?? "").toLowerCase()],
      steps: refined.length ? refined : [...DEFAULT_SKILL_STEPS],
      lastRefinedAt: today,
    };
    storeSkills([learned, ...skills]);
  }).then(() => undefined);
}

export async function importSkillFile(file: Blob): Promise<void> {
  const skill = skillFromMarkdown(await file.text(), Date.now());
  storeSkills([skill, ...getPanelState().skills]);
}

/** Lists a tool server's tools through the cloud bridge and keeps the server. */
export function discoverServer(name: string, endpoint: string): Promise<void> {
  const ep = endpoint.trim();
  if (!ep) return Promise.resolve();
  return running("discover", async () => {
    const body = await mcpBridge({ action: "discover", endpoint: ep });
    if (!body) return;
    const server: ToolServer = {
      id: "mcp-" + Date.now(),
      name: name.trim() || textField(body, "serverName", "name") || ep,
      transport: ep.startsWith("https:") || ep.startsWith("http:") ? "http" : "builtin",
      endpoint: ep,
      status: "connected",
      tools: readTools(body.tools),
    };
    storeServers(upsertServer(getPanelState().servers, server));
  }).then(() => undefined);
}

/** Calls one tool with JSON arguments through the cloud bridge; shows the result as text. */
export function callTool(endpoint: string, toolName: string, argsJson: string): Promise<void> {
  let args: unknown;
  try {
    args = argsJson.trim() ? JSON.parse(argsJson) : {};
  } catch {
    set({ toolResult: "Arguments are not valid JSON." });
    return Promise.resolve();
  }
  return running("tool", async () => {
    const body = await mcpBridge({ action: "call_tool", endpoint, toolName, arguments: args });
    if (!body) return;
    const result = body.result ?? body.content ?? body;
    set({ toolResult: typeof result === "string" ? result : JSON.stringify(result, null, 2) });
  }).then(() => undefined);
}
