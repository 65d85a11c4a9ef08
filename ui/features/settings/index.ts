// The agent cockpit: what other features may use of it.
export {
  DEFAULT_SKILLS,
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
