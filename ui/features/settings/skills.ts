// Agent skill playbooks ("SKILL.md"): the record, the built-in three, the file writer and
// reader shared by the cockpit and the side panel, and the stored list.

export interface Skill {
  id: string;
  slug: string;
  name: string;
  description: string;
  version: number;
  executions: number;
  triggers: string[];
  steps: string[];
  lastRefinedAt: string;
}

export const SKILLS_KEY = "tovren_hermes_skills_v51";

export const DEFAULT_SKILL_STEPS = [
  "Load the active page or document into the local context.",
  "Extract the facts, figures and named sources that bear on the goal.",
  "Write a cited summary and note what should be checked next time.",
];

export const DEFAULT_SKILLS: Skill[] = [
  {
    id: "skill-sec-forensic",
    slug: "sec-10k-forensic-audit",
    name: "SEC 10-K Forensic Audit",
    description:
      "Reads an annual filing, reconciles revenue, cash flow and risk factors, and flags items that disagree.",
    version: 7,
    executions: 41,
    triggers: ["10-k", "filing", "audit"],
    steps: [
      "Locate Item 7 (MD&A) and Item 1A (Risk Factors) in the filing.",
      "Reconcile reported revenue with operating cash flow over three years.",
      "List related-party transactions and auditor notes.",
      "Score disclosure quality and cite every flagged paragraph.",
    ],
    lastRefinedAt: "2026-05-18",
  },
  {
    id: "skill-deep-dossier",
    slug: "multi-source-consensus-dossier",
    name: "Multi-Source Consensus Dossier",
    description:
      "Builds a dossier on a person, company or topic from several independent sources and marks where they agree.",
    version: 4,
    executions: 23,
    triggers: ["dossier", "research", "consensus"],
    steps: [
      "Query encyclopedia, news and open-data sources for the subject.",
      "Group claims by topic and count the sources behind each.",
      "Mark claims found in only one source as unconfirmed.",
      "Write the dossier with a citation after every claim.",
    ],
    lastRefinedAt: "2026-04-02",
  },
  {
    id: "skill-privacy-hardening",
    slug: "domain-zero-trust-audit",
    name: "Domain Zero-Trust Audit",
    description:
      "Checks a domain's transport security, trackers and look-alike risk before you trust it with data.",
    version: 3,
    executions: 17,
    triggers: ["domain", "privacy", "phishing"],
    steps: [
      "Resolve the domain over DNS-over-HTTPS and note DNSSEC.",
      "Inspect the page for trackers, third-party scripts and forms.",
      "Rate the address for homographs and brand impersonation.",
      "Report a trust verdict with the evidence behind it.",
    ],
    lastRefinedAt: "2026-03-11",
  },
];

/** A date as year-month-day (four, two and two digits) in local time. */
export function localDate(ms: number): string {
  const d = new Date(ms);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${String(d.getFullYear()).padStart(4, "0")}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** Lower-case slug: every run of characters other than a-z, 0-9 and "-" becomes "-". */
export function slugify(text: string): string {
  return text
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9-]+/g, "-");
}

export function skillToMarkdown(skill: Skill): string {
  const lines = [
    "---",
    "name: " + skill.slug,
    "description: " + skill.description,
    "version: " + skill.version,
    "triggers: [" + skill.triggers.map((t) => `"${t}"`).join(", ") + "]",
    "last_refined: " + skill.lastRefinedAt,
    "---",
    "",
    "# " + skill.name,
    "",
    skill.description,
    "",
    "## Procedural Execution Loop",
    ...skill.steps.map((step, i) => `${i + 1}. ${step}`),
    "",
    "## Self-Improvement Telemetry",
    "- **Version:** v" + skill.version,
    "- **Completed Runs:** " + skill.executions,
  ];
  return lines.join("\n") + "\n";
}

// A line's text as far as a regular expression's "." reaches: a CR (a file with CRLF line ends)
// or a Unicode line separator ends it.
function lineText(text: string): string {
  return text.replace(/[\r\u2028\u2029][\s\S]*$/, "");
}

// The rest of the first line that starts with `key:`, after the colon and the white space.
function field(lines: string[], key: string): string {
  const line = lines.find((l) => l.startsWith(key + ":"));
  return line === undefined ? "" : lineText(line.slice(key.length + 1).replace(/^\s+/, ""));
}

export function skillFromMarkdown(text: string, nowMs: number = Date.now()): Skill {
  const lines = String(text ?? "").split("\n");
  const name = field(lines, "name");
  const description = field(lines, "description");
  const heading = lines.find((l) => l.startsWith("# "));
  const title = heading === undefined ? "" : lineText(heading.slice(2));
  const steps: string[] = [];
  for (const line of lines) {
    const m = /^\d+\. (.*)/.exec(line);
    if (m) steps.push(m[1] ?? "");
  }
  const slug = slugify(name || "custom-hermes-skill");
  return {
    id: "skill-" + nowMs,
    slug,
    name: title || name || "Custom Hermes Skill",
    description: description || "Reusable procedural skill imported from SKILL.md.",
    version: 1,
    executions: 0,
    triggers: [slug.split("-")[0] || "custom"],
    steps: steps.length > 0 ? steps : [...DEFAULT_SKILL_STEPS],
    lastRefinedAt: localDate(nowMs),
  };
}

/** The name of the file "Export … /SKILL.md" downloads. */
export function skillFileName(skill: Skill): string {
  return skill.slug + "-SKILL.md";
}

function isSkill(v: unknown): v is Skill {
  if (typeof v !== "object" || v === null) return false;
  const s = v as Record<string, unknown>;
  return (
    typeof s.id === "string" &&
    typeof s.slug === "string" &&
    typeof s.name === "string" &&
    Array.isArray(s.steps) &&
    Array.isArray(s.triggers)
  );
}

/** The stored skill list when it is a readable non-empty list, else the built-in three. */
export function loadSkills(stored: string | null): Skill[] {
  if (stored === null) return DEFAULT_SKILLS;
  try {
    const list: unknown = JSON.parse(stored);
    if (Array.isArray(list) && list.length > 0 && list.every(isSkill)) return list;
  } catch {
    // Unreadable: the defaults stay.
  }
  return DEFAULT_SKILLS;
}
