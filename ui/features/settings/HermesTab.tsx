// "Hermes & MCP": the SKILL.md playbooks with their export, and the tool-server registry.
import { useState } from "react";
import { saveDownload } from "../../bridge";
import { Card, ghostButtonClass } from "./controls";
import { BUILTIN_SERVERS, MCP_SERVERS_KEY, loadServers } from "./mcp";
import { SKILLS_KEY, loadSkills, skillFileName, skillToMarkdown, type Skill } from "./skills";
import { readStored } from "./storage";

export const MARKDOWN_TYPE = "text/markdown;charset=utf-8";

/** Saves the skill as "<slug>-SKILL.md" into the download folder (inside the desktop shell). */
export function exportSkill(skill: Skill): Promise<boolean> {
  const blob = new Blob([skillToMarkdown(skill)], { type: MARKDOWN_TYPE });
  return saveDownload(blob, skillFileName(skill));
}

export function HermesTab() {
  const [skills] = useState(() => loadSkills(readStored(SKILLS_KEY)));
  const [userServers] = useState(() => loadServers(readStored(MCP_SERVERS_KEY)));

  return (
    <div className="grid gap-4 lg:grid-cols-2">
      <Card title="Hermes SKILL.md Playbooks">
        <ul className="flex flex-col gap-3">
          {skills.map((s) => (
            <li key={s.id} className="flex flex-col gap-1 rounded-lg border border-border p-3">
              <div className="flex items-center justify-between gap-2">
                <span className="font-semibold">{s.name}</span>
                <span className="font-mono text-xs opacity-70">{s.slug}</span>
              </div>
              <p className="text-xs opacity-80">{s.description}</p>
              <div className="flex gap-3 text-xs">
                <span>v{s.version}</span>
                <span>{s.executions} runs</span>
                <span>{s.steps.length} steps</span>
                <span>refined {s.lastRefinedAt}</span>
              </div>
              <ol className="list-decimal pl-5 text-xs opacity-90">
                {s.steps.map((step, i) => (
                  <li key={i}>{step}</li>
                ))}
              </ol>
              <button
                type="button"
                className={ghostButtonClass + " self-start"}
                onClick={() => void exportSkill(s)}
              >
                Export {s.slug}/SKILL.md
              </button>
            </li>
          ))}
        </ul>
      </Card>

      <Card title="MCP Tool-Server Registry">
        <p className="text-xs opacity-70">
          Model Context Protocol servers (JSON-RPC 2.0). Add servers from the side panel&apos;s
          Hermes tab.
        </p>
        <ul className="flex flex-col gap-2">
          {[...BUILTIN_SERVERS, ...userServers].map((server) => (
            <li key={server.id} className="flex flex-col gap-1 rounded-lg border border-border p-3">
              <div className="flex items-center justify-between gap-2">
                <span className="font-semibold">{server.name}</span>
                <span className="rounded bg-primary/15 px-1.5 text-xs text-primary">
                  {server.transport === "builtin" ? "CONNECTED" : server.status.toUpperCase()}
                </span>
              </div>
              <span className="font-mono text-xs opacity-70">{server.endpoint}</span>
              <ul className="text-xs">
                {server.tools.map((t) => (
                  <li key={t.name}>
                    <span className="font-mono">{t.name}</span>
                    {t.description && <span className="opacity-70"> — {t.description}</span>}
                  </li>
                ))}
              </ul>
            </li>
          ))}
        </ul>
      </Card>
    </div>
  );
}
