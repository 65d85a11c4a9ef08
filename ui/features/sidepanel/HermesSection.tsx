// The agent tab: run a goal to learn or refine a SKILL.md playbook, import and export them,
// and reach tool servers through the cloud bridge.
import { useState } from "react";
import { BUILTIN_SERVERS, exportSkill } from "../settings";
import {
  callTool,
  discoverServer,
  evolveSkill,
  importSkillFile,
  usePanel,
  type PanelContext,
} from "./store";
import { Block, EngineLabel, button, input, subtle } from "./ui";

export function HermesSection({ ctx }: { ctx: PanelContext }) {
  const skills = usePanel((s) => s.skills);
  const servers = usePanel((s) => s.servers);
  const result = usePanel((s) => s.hermesResult);
  const toolResult = usePanel((s) => s.toolResult);
  const busy = usePanel((s) => s.busy);
  const [goal, setGoal] = useState("");
  const [skillId, setSkillId] = useState("");
  const [serverName, setServerName] = useState("");
  const [endpoint, setEndpoint] = useState("");
  const allServers = [...BUILTIN_SERVERS, ...servers];
  const [toolKey, setToolKey] = useState("");
  const [args, setArgs] = useState("{}");

  const tools = allServers.flatMap((s) =>
    s.tools.map((t) => ({ key: s.endpoint + "#" + t.name, server: s, tool: t })),
  );
  const chosen = tools.find((t) => t.key === toolKey) ?? tools[0];

  return (
    <div className="flex flex-col gap-3">
      <Block title="Run a goal">
        <textarea
          className={input}
          rows={2}
          placeholder="e.g. Audit this company's latest 10-K for revenue risks"
          value={goal}
          onChange={(e) => setGoal(e.target.value)}
        />
        <select
          className={input}
          aria-label="Skill"
          value={skillId}
          onChange={(e) => setSkillId(e.target.value)}
        >
          <option value="">Learn a new skill</option>
          {skills.map((s) => (
            <option key={s.id} value={s.id}>
              Refine: {s.name}
            </option>
          ))}
        </select>
        <button
          type="button"
          className={button}
          disabled={busy !== "" || !goal.trim()}
          onClick={() => void evolveSkill(ctx, goal, skillId || null)}
        >
          {busy === "hermes" ? "Evolving..." : "Run Hermes"}
        </button>
        {result && (
          <div className="flex flex-col gap-1">
            <EngineLabel engine={result.engine} />
            <p className="whitespace-pre-wrap">{result.text}</p>
          </div>
        )}
      </Block>

      <Block title="SKILL.md playbooks">
        <label className={subtle + " cursor-pointer self-start"}>
          Import SKILL.md
          <input
            type="file"
            className="hidden"
            accept=".md,text/markdown,text/plain"
            data-testid="skill-import"
            onChange={(e) => {
              const file = e.target.files?.[0];
              if (file) void importSkillFile(file);
              e.target.value = "";
            }}
          />
        </label>
        <ul className="flex flex-col gap-2">
          {skills.map((s) => (
            <li key={s.id} className="flex flex-col rounded border border-border p-2 text-xs">
              <span className="font-semibold">{s.name}</span>
              <span className="opacity-70">
                v{s.version} · {s.executions} runs · {s.steps.length} steps · {s.lastRefinedAt}
              </span>
              <button
                type="button"
                className={subtle + " mt-1 self-start"}
                onClick={() => exportSkill(s)}
              >
                Export {s.slug}/SKILL.md
              </button>
            </li>
          ))}
        </ul>
      </Block>

      <Block title="Tool servers (MCP)">
        <div className="flex flex-col gap-1">
          <input
            className={input}
            placeholder="Server name"
            value={serverName}
            onChange={(e) => setServerName(e.target.value)}
          />
          <input
            className={input}
            placeholder="https://tools.example/mcp"
            value={endpoint}
            onChange={(e) => setEndpoint(e.target.value)}
          />
          <button
            type="button"
            className={subtle}
            disabled={busy !== "" || !endpoint.trim()}
            onClick={() => void discoverServer(serverName, endpoint)}
          >
            {busy === "discover" ? "Discovering..." : "Discover tools"}
          </button>
        </div>
        <ul className="text-xs">
          {allServers.map((s) => (
            <li key={s.id}>
              <span className="font-semibold">{s.name}</span>{" "}
              <span className="opacity-60">
                {s.tools.length} tools · {s.transport === "builtin" ? "CONNECTED" : s.status}
              </span>
            </li>
          ))}
        </ul>
        {chosen && (
          <div className="flex flex-col gap-1">
            <select
              className={input}
              aria-label="Tool"
              value={chosen.key}
              onChange={(e) => {
                setToolKey(e.target.value);
                const next = tools.find((t) => t.key === e.target.value);
                if (next) setArgs(JSON.stringify(next.tool.sampleArgs));
              }}
            >
              {tools.map((t) => (
                <option key={t.key} value={t.key}>
                  {t.server.name} · {t.tool.name}
                </option>
              ))}
            </select>
            <textarea
              className={input + " font-mono"}
              rows={2}
              aria-label="Tool arguments"
              value={args}
              onChange={(e) => setArgs(e.target.value)}
            />
            <button
              type="button"
              className={subtle}
              disabled={busy !== ""}
              onClick={() => void callTool(chosen.server.endpoint, chosen.tool.name, args)}
            >
              Call tool
            </button>
            {toolResult && (
              <pre className="max-h-48 overflow-auto rounded bg-background p-2 text-[11px] whitespace-pre-wrap">
                {toolResult}
              </pre>
            )}
          </div>
        )}
      </Block>
    </div>
  );
}
