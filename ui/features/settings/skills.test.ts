import { describe, expect, it } from "vitest";
import {
  DEFAULT_SKILLS,
  DEFAULT_SKILL_STEPS,
  loadSkills,
  skillFromMarkdown,
  skillToMarkdown,
  type Skill,
} from "./skills";

const NOW = Date.UTC(2026, 11, 13, 19, 30); // 2026-12-13

const tide: Skill = {
  id: "skill-1",
  slug: "tide-watch",
  name: "Tide Watch",
  description: "Tracks harbour tides.",
  version: 3,
  executions: 12,
  triggers: ["a", "b"],
  steps: ["Read the table.", "Compare with yesterday."],
  lastRefinedAt: "2026-12-01",
};

describe("skillToMarkdown", () => {
  it("writes the front matter, the heading, numbered steps and the telemetry", () => {
    expect(skillToMarkdown(tide)).toBe(
      [
        "---",
        "name: tide-watch",
        "description: Tracks harbour tides.",
        "version: 3",
        'triggers: ["a", "b"]',
        "last_refined: 2026-12-01",
        "---",
        "",
        "# Tide Watch",
        "",
        "Tracks harbour tides.",
        "",
        "## Procedural Execution Loop",
        "1. Read the table.",
        "2. Compare with yesterday.",
        "",
        "## Self-Improvement Telemetry",
        "- **Version:** v3",
        "- **Completed Runs:** 12",
        "",
      ].join("\n"),
    );
  });

  it.each([
    [[], "triggers: []"],
    [["solo"], 'triggers: ["solo"]'],
  ])("writes triggers %j as %s", (triggers, line) => {
    expect(skillToMarkdown({ ...tide, triggers }).split("\n")).toContain(line);
  });
});

describe("skillFromMarkdown", () => {
  it.each<[string, string, Partial<Skill>]>([
    [
      "a heading without numbered lines",
      "# Tide Watch\n\nWatches tides.\n",
      {
        slug: "custom-hermes-skill",
        name: "Tide Watch",
        description: "Reusable procedural skill imported from SKILL.md.",
        version: 1,
        executions: 0,
        triggers: ["custom"],
        steps: DEFAULT_SKILL_STEPS,
      },
    ],
    [
      "front matter and steps",
      "---\nname:   Harbour Pilot_v2 \ndescription: Boards ships.\n---\n# Pilot\n1. Board.\n12. Steer home.\n3.No space\n",
      {
        slug: "harbour-pilot-v2",
        name: "Pilot",
        description: "Boards ships.",
        triggers: ["harbour"],
        steps: ["Board.", "Steer home."],
      },
    ],
    [
      "no heading: the name is the title",
      "name: quay-audit\n1. Check walls.",
      { slug: "quay-audit", name: "quay-audit", triggers: ["quay"], steps: ["Check walls."] },
    ],
    [
      "Windows line ends",
      "name: crlf\r\n# CR LF\r\n1. One\r\n2. Two\r\n",
      { slug: "crlf", name: "CR LF", steps: ["One", "Two"] },
    ],
    [
      "the first of each line wins; ## is not a title",
      "## Sub\n# First\n# Second\nname: one\nname: two",
      { name: "First", slug: "one" },
    ],
    [
      "text after the marker kept as written",
      "#  Spaced \n1.  indented step \nname:\tTabbed Name",
      { name: " Spaced ", slug: "tabbed-name", steps: [" indented step "] },
    ],
    ["a slug starting with a dash", "name: ---x y", { slug: "---x-y", triggers: ["custom"] }],
  ])("%s", (_, text, expected) => {
    const skill = skillFromMarkdown(text, NOW);
    expect(skill).toMatchObject(expected);
    expect(skill.id).toBe("skill-" + NOW);
    expect(skill.lastRefinedAt).toBe("2026-12-13");
  });

  it("keeps the record's key order", () => {
    expect(Object.keys(skillFromMarkdown("", NOW))).toEqual([
      "id",
      "slug",
      "name",
      "description",
      "version",
      "executions",
      "triggers",
      "steps",
      "lastRefinedAt",
    ]);
  });

  it("reads back what the writer wrote", () => {
    const back = skillFromMarkdown(skillToMarkdown(tide), NOW);
    expect(back).toMatchObject({
      slug: tide.slug,
      name: tide.name,
      description: tide.description,
      steps: tide.steps,
    });
  });
});

describe("loadSkills", () => {
  it.each([
    ["nothing stored", null, DEFAULT_SKILLS],
    ["not JSON", "{oops", DEFAULT_SKILLS],
    ["an empty list", "[]", DEFAULT_SKILLS],
    ["not a list", '{"a":1}', DEFAULT_SKILLS],
    ["a list of junk", "[1,2]", DEFAULT_SKILLS],
    ["a stored list", JSON.stringify([tide]), [tide]],
  ])("%s", (_, stored, expected) => {
    expect(loadSkills(stored)).toEqual(expected);
  });
});
