// Tool servers (Model Context Protocol over JSON-RPC 2.0): the three built into the browser and
// the ones the user added from the side panel, kept in local storage.

export interface ToolSpec {
  name: string;
  description: string;
  sampleArgs: Record<string, unknown>;
}

export interface ToolServer {
  id: string;
  name: string;
  transport: string;
  endpoint: string;
  status: string;
  tools: ToolSpec[];
}

export const MCP_SERVERS_KEY = "tovren_mcp_servers_v51";

export const BUILTIN_SERVERS: readonly ToolServer[] = [
  {
    id: "mcp-builtin-reader",
    name: "Tovren Deep Reader",
    transport: "builtin",
    endpoint: "tovren://mcp/deep-reader",
    status: "connected",
    tools: [
      {
        name: "summarize_page",
        description: "Extractive summary of the active page with citations.",
        sampleArgs: { url: "https://en.wikipedia.org/wiki/Tide" },
      },
      {
        name: "extract_tables",
        description: "Tables of a page or document as rows.",
        sampleArgs: { url: "https://en.wikipedia.org/wiki/Tide", limit: 3 },
      },
    ],
  },
  {
    id: "mcp-builtin-shield",
    name: "Network Shield Inspector",
    transport: "builtin",
    endpoint: "tovren://mcp/network-shield",
    status: "connected",
    tools: [
      {
        name: "check_url",
        description: "Tracker verdict and cleaned address for a URL.",
        sampleArgs: { url: "https://example.com/?utm_source=x" },
      },
      {
        name: "resolve_doh",
        description: "Resolve a name over DNS-over-HTTPS.",
        sampleArgs: { domain: "example.com", provider: "cloudflare" },
      },
    ],
  },
  {
    id: "mcp-builtin-skills",
    name: "Hermes Skill Registry",
    transport: "builtin",
    endpoint: "tovren://mcp/hermes-skills",
    status: "connected",
    tools: [
      {
        name: "list_skills",
        description: "The SKILL.md playbooks known to this browser.",
        sampleArgs: {},
      },
      {
        name: "run_skill",
        description: "Run one skill's procedure on the active context.",
        sampleArgs: { slug: "domain-zero-trust-audit" },
      },
    ],
  },
];

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function toTool(v: unknown): ToolSpec | null {
  if (!isRecord(v) || typeof v.name !== "string" || !v.name) return null;
  return {
    name: v.name,
    description: typeof v.description === "string" ? v.description : "",
    sampleArgs: isRecord(v.sampleArgs) ? v.sampleArgs : {},
  };
}

/** A tool list as a server or the cloud bridge describes it; junk entries are dropped. */
export function readTools(v: unknown): ToolSpec[] {
  return Array.isArray(v) ? v.map(toTool).filter((t): t is ToolSpec => t !== null) : [];
}

function toServer(v: unknown): ToolServer | null {
  if (!isRecord(v) || typeof v.id !== "string" || typeof v.endpoint !== "string") return null;
  return {
    id: v.id,
    name: typeof v.name === "string" && v.name ? v.name : v.endpoint,
    transport: typeof v.transport === "string" ? v.transport : "http",
    endpoint: v.endpoint,
    status: typeof v.status === "string" ? v.status : "discovered",
    tools: readTools(v.tools),
  };
}

/** The user's tool servers as stored; unreadable storage gives none. */
export function loadServers(stored: string | null): ToolServer[] {
  if (stored === null) return [];
  try {
    const list: unknown = JSON.parse(stored);
    if (!Array.isArray(list)) return [];
    return list.map(toServer).filter((s): s is ToolServer => s !== null);
  } catch {
    return [];
  }
}

/** Adds a server, or replaces the one with the same endpoint. */
export function upsertServer(servers: ToolServer[], server: ToolServer): ToolServer[] {
  const i = servers.findIndex((s) => s.endpoint === server.endpoint);
  if (i < 0) return [...servers, server];
  return servers.map((s, j) => (j === i ? { ...server, id: s.id } : s));
}
