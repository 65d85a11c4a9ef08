// The agent cockpit: what other features may use of it.
export {
  DEFAULT_SKILLS,
  DEFAULT_SKILL_STEPS,
  SKILLS_KEY,
  loadSkills,
  localDate,
  skillFileName,
  skillFromMarkdown,
  skillToMarkdown,
  slugify,
  type Skill,
} from "./skills";
export { AGENTS_KEY, loadAgents, type Agent } from "./agents";
export { Cockpit } from "./Cockpit";
export {
  BUILTIN_SERVERS,
  MCP_SERVERS_KEY,
  loadServers,
  readTools,
  upsertServer,
  type ToolServer,
  type ToolSpec,
} from "./mcp";
export { readStored, writeStored } from "./storage";
export { exportSkill } from "./HermesTab";
