// The mission console: its entries, the three it starts with, and the fixed progress of a
// dispatched mission. Nothing is sent anywhere; the console shows what a run looks like.

export type LogLevel = "info" | "success";

export interface ConsoleEntry {
  timestamp: string;
  agent: string;
  message: string;
  level: LogLevel;
}

export const MISSION_PROGRESS: readonly { atMs: number; message: string; level: LogLevel }[] = [
  {
    atMs: 900,
    message: "🛰️ Fetching sources through the ghost air-gap (no cookies, no scripts)...",
    level: "info",
  },
  {
    atMs: 1800,
    message: "🧠 Cross-checking claims against the local vector cache...",
    level: "info",
  },
  {
    atMs: 2700,
    message: "🛡️ Scrubbing trackers and verifying source signatures...",
    level: "info",
  },
  {
    atMs: 3600,
    message: "✅ Mission complete: findings archived to the swarm ledger.",
    level: "success",
  },
];

export const MISSION_PRESETS: readonly { label: string; directive: string }[] = [
  {
    label: "Fact-Check Audit",
    directive:
      "Fact-check the claims of the active article against three independent sources and list every disagreement.",
  },
  {
    label: "Ibiza Real Estate",
    directive:
      "Track new villa listings in Ibiza under €2M and report price changes against last week.",
  },
  {
    label: "Infrastructure Sweep",
    directive:
      "Sweep our public domains for expiring certificates, open admin panels and trackers in page scripts.",
  },
];

export const RECURRENCES: readonly { value: string; label: string }[] = [
  { value: "once", label: "Execute Once (Immediate)" },
  { value: "1h", label: "Every 1 Hour" },
  { value: "6h", label: "Every 6 Hours (Recommended)" },
  { value: "24h", label: "Daily Cron" },
];

export const AGENT_MODELS = [
  "qwen3.8:latest (Ollama)",
  "Gemini 1.5 Pro (API)",
  "Llama 3.3 70B (Groq)",
  "DeepSeek R1 (Reasoning)",
];

export function consoleEntry(
  agent: string,
  message: string,
  level: LogLevel = "info",
): ConsoleEntry {
  return { timestamp: new Date().toLocaleTimeString(), agent, message, level };
}

export function seedConsole(): ConsoleEntry[] {
  return [
    consoleEntry(
      "Mojo Tensor MAX Core",
      "⚡ Vector cache warmed: 256 MB pinned for page ingestion.",
    ),
    consoleEntry("Sylvaret Sentinel", "🛰️ Peer mesh heartbeat: 12 peers answering, 0 stale."),
    consoleEntry(
      "Hermes Self-Evolving Agent",
      "🪽 3 SKILL.md playbooks loaded and ready.",
      "success",
    ),
  ];
}

export function dispatchMessage(directive: string): string {
  return `🚀 Mission Dispatched: "${directive}"`;
}

export function agentCreatedMessage(model: string): string {
  return "✨ New autonomous agent initialized with model " + model + ".";
}
