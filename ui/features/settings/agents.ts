// Assistant agents of the cockpit: the record, the default four, the stored list and the two
// actions that change it (create an agent, finish a mission).

export type AgentType = "hermes" | "sylvaret" | "openclaw" | "mojo" | "custom";

export interface Agent {
  id: string;
  name: string;
  avatar: string;
  type: AgentType | string;
  role: string;
  model: string;
  status: string;
  heartbeat: string;
  tasksCompleted: number;
}

export const AGENTS_KEY = "tovren_custom_agents";

export const DEFAULT_HERMES: Agent = {
  id: "agent-hermes-1",
  name: "Hermes Self-Evolving Agent",
  avatar: "🪽",
  type: "hermes",
  role: "Learns reusable SKILL.md procedures from every mission it runs",
  model: "qwen3.8:latest (Ollama)",
  status: "active",
  heartbeat: "10s",
  tasksCompleted: 60,
};

export const DEFAULT_AGENTS: readonly Agent[] = [
  DEFAULT_HERMES,
  {
    id: "agent-sylvaret-1",
    name: "Sylvaret Sentinel",
    avatar: "🛡️",
    type: "sylvaret",
    role: "Peer-mesh watchdog for regulatory filings and threat feeds",
    model: "Llama 3.3 70B (Groq)",
    status: "active",
    heartbeat: "30s",
    tasksCompleted: 142,
  },
  {
    id: "agent-openclaw-1",
    name: "OpenClaw Heuristic Remediator",
    avatar: "🦀",
    type: "openclaw",
    role: "Repairs failing scrapers and terminal jobs with a local model fallback",
    model: "DeepSeek R1 (Reasoning)",
    status: "active",
    heartbeat: "15s",
    tasksCompleted: 98,
  },
  {
    id: "agent-mojo-1",
    name: "Mojo Tensor MAX Core",
    avatar: "🔥",
    type: "mojo",
    role: "Vectorised page ingestion and in-memory embeddings",
    model: "qwen3.8:latest (Ollama)",
    status: "active",
    heartbeat: "5s",
    tasksCompleted: 531,
  },
];

export const DEFAULT_ROLE = "Autonomous Web Research & Action Agent";

function isAgent(v: unknown): v is Agent {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return false;
  const a = v as Record<string, unknown>;
  return typeof a.id === "string" && typeof a.name === "string";
}

/**
 * The agent list as stored: a readable non-empty list replaces the defaults, and when it holds
 * no agent of type "hermes" the default Hermes agent goes in front of it.
 */
export function loadAgents(stored: string | null): Agent[] {
  if (stored !== null) {
    try {
      const list: unknown = JSON.parse(stored);
      if (Array.isArray(list) && list.length > 0 && list.every(isAgent)) {
        const agents: Agent[] = list.map((a: Agent) => ({ ...a }));
        return agents.some((a) => a.type === "hermes")
          ? agents
          : [{ ...DEFAULT_HERMES }, ...agents];
      }
    } catch {
      // Unreadable: the defaults stay.
    }
  }
  return DEFAULT_AGENTS.map((a) => ({ ...a }));
}

export interface NewAgentForm {
  name: string;
  avatar: string;
  role: string;
  model: string;
}

/** Appends a custom agent; an empty name changes nothing (null). */
export function createAgent(agents: Agent[], form: NewAgentForm, nowMs: number): Agent[] | null {
  const name = form.name.trim();
  if (!name) return null;
  return [
    ...agents,
    {
      id: "agent-custom-" + nowMs,
      name,
      avatar: form.avatar,
      type: "custom",
      role: form.role.trim() || DEFAULT_ROLE,
      model: form.model,
      status: "active",
      heartbeat: "60s",
      tasksCompleted: 0,
    },
  ];
}

/** The agent a mission goes to: the chosen one, or the first. */
export function missionAgent(agents: Agent[], targetId: string): Agent | undefined {
  return agents.find((a) => a.id === targetId) ?? agents[0];
}

/** The list after a finished mission: the agent's task count grows by one. */
export function completeMission(agents: Agent[], agentId: string): Agent[] {
  return agents.map((a) =>
    a.id === agentId ? { ...a, tasksCompleted: (Number(a.tasksCompleted) || 0) + 1 } : a,
  );
}

/** The launch button works only with a directive that is more than white space. */
export function canLaunchMission(directive: string, running: boolean): boolean {
  return !running && directive.trim().length > 0;
}
