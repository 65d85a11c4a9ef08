import { describe, expect, it } from "vitest";
import {
  DEFAULT_AGENTS,
  DEFAULT_HERMES,
  canLaunchMission,
  completeMission,
  createAgent,
  loadAgents,
  missionAgent,
  type Agent,
} from "./agents";

const custom: Agent = {
  id: "agent-custom-1",
  name: "Energy Tender Watchdog",
  avatar: "⚡",
  type: "custom",
  role: "Watches tenders",
  model: "Gemini 1.5 Pro (API)",
  status: "active",
  heartbeat: "60s",
  tasksCompleted: 2,
};
const myHermes: Agent = { ...DEFAULT_HERMES, id: "agent-hermes-9", name: "My Hermes" };

describe("loadAgents", () => {
  const ids = (agents: Agent[]) => agents.map((a) => a.id);
  it.each([
    ["nothing stored: the four defaults", null, DEFAULT_AGENTS.map((a) => a.id)],
    ["an empty list: defaults", "[]", DEFAULT_AGENTS.map((a) => a.id)],
    ["unreadable: defaults", "not json", DEFAULT_AGENTS.map((a) => a.id)],
    ["not a list: defaults", '{"id":"x"}', DEFAULT_AGENTS.map((a) => a.id)],
    ["entries without id: defaults", '[{"name":"x"}]', DEFAULT_AGENTS.map((a) => a.id)],
    ["no hermes: default Hermes first", JSON.stringify([custom]), ["agent-hermes-1", custom.id]],
    ["own hermes kept as is", JSON.stringify([custom, myHermes]), [custom.id, myHermes.id]],
  ])("%s", (_, stored, expected) => {
    expect(ids(loadAgents(stored))).toEqual(expected);
  });

  it("does not hand out the shared default records", () => {
    const agents = loadAgents(null);
    agents[0]!.tasksCompleted = 999;
    expect(DEFAULT_HERMES.tasksCompleted).toBe(60);
  });
});

describe("agent actions", () => {
  const form = { name: "  Tide Bot ", avatar: "🤖", role: "", model: "qwen3.8:latest (Ollama)" };

  it("creates a custom agent at the end, with the default role", () => {
    const next = createAgent([custom], form, 42);
    expect(next?.[1]).toEqual({
      id: "agent-custom-42",
      name: "Tide Bot",
      avatar: "🤖",
      type: "custom",
      role: "Autonomous Web Research & Action Agent",
      model: "qwen3.8:latest (Ollama)",
      status: "active",
      heartbeat: "60s",
      tasksCompleted: 0,
    });
  });

  it.each(["", "   "])("ignores the name %j", (name) => {
    expect(createAgent([custom], { ...form, name }, 1)).toBeNull();
  });

  it("sends a mission to the chosen agent or the first and counts it when done", () => {
    const agents = [myHermes, custom];
    expect(missionAgent(agents, custom.id)?.id).toBe(custom.id);
    expect(missionAgent(agents, "agent-sylvaret-1")?.id).toBe(myHermes.id);
    expect(completeMission(agents, custom.id)[1]?.tasksCompleted).toBe(3);
    expect(completeMission(agents, custom.id)[0]).toBe(myHermes);
  });

  it.each<[string, boolean, boolean]>([
    ["", false, false],
    ["   \t ", false, false],
    ["Audit the filing", false, true],
    ["Audit the filing", true, false],
  ])("launch with %j while running=%s: %s", (directive, running, enabled) => {
    expect(canLaunchMission(directive, running)).toBe(enabled);
  });
});
