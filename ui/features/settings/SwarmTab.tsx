// "Agent Swarm": the agents, the form that spawns one, the mission launcher and its console.
import { useEffect, useRef, useState } from "react";
import {
  AGENTS_KEY,
  canLaunchMission,
  completeMission,
  createAgent,
  loadAgents,
  missionAgent,
  type Agent,
} from "./agents";
import { Card, Field, buttonClass, ghostButtonClass, inputClass } from "./controls";
import {
  AGENT_MODELS,
  MISSION_PRESETS,
  MISSION_PROGRESS,
  RECURRENCES,
  agentCreatedMessage,
  consoleEntry,
  dispatchMessage,
  seedConsole,
  type ConsoleEntry,
  type LogLevel,
} from "./mission";
import { readStored, writeStored } from "./storage";

export function SwarmTab() {
  const [agents, setAgents] = useState<Agent[]>(() => loadAgents(readStored(AGENTS_KEY)));
  const [log, setLog] = useState<ConsoleEntry[]>(seedConsole);
  const [name, setName] = useState("");
  const [avatar, setAvatar] = useState("🤖");
  const [role, setRole] = useState("");
  const [model, setModel] = useState(AGENT_MODELS[0] ?? "");
  const [target, setTarget] = useState("agent-sylvaret-1");
  const [directive, setDirective] = useState("");
  const [recurrence, setRecurrence] = useState("once");
  const [running, setRunning] = useState(false);
  const timers = useRef<number[]>([]);

  useEffect(() => () => timers.current.forEach((t) => window.clearTimeout(t)), []);

  const append = (agent: string, message: string, level: LogLevel = "info") =>
    setLog((entries) => [consoleEntry(agent, message, level), ...entries]);

  const spawn = () => {
    const next = createAgent(agents, { name, avatar, role, model }, Date.now());
    if (!next) return;
    setAgents(next);
    writeStored(AGENTS_KEY, next);
    append(name.trim(), agentCreatedMessage(model), "success");
    setName("");
    setRole("");
  };

  const launch = () => {
    const agent = missionAgent(agents, target);
    if (!agent || !canLaunchMission(directive, running)) return;
    setRunning(true);
    append(agent.name, dispatchMessage(directive.trim()));
    for (const step of MISSION_PROGRESS) {
      const timer = window.setTimeout(() => {
        append(agent.name, step.message, step.level);
        if (step === MISSION_PROGRESS[MISSION_PROGRESS.length - 1]) {
          setRunning(false);
          setDirective("");
          setAgents((list) => {
            const next = completeMission(list, agent.id);
            writeStored(AGENTS_KEY, next);
            return next;
          });
        }
      }, step.atMs);
      timers.current.push(timer);
    }
  };

  return (
    <div className="grid gap-4 lg:grid-cols-2">
      <Card title="Active Agents">
        <ul className="flex flex-col gap-2" data-testid="agent-list">
          {agents.map((a) => (
            <li
              key={a.id}
              data-agent-id={a.id}
              className="flex items-center gap-3 rounded-lg border border-border p-2"
            >
              <span className="text-2xl">{a.avatar}</span>
              <div className="flex min-w-0 flex-1 flex-col">
                <span className="truncate font-semibold">{a.name}</span>
                <span className="truncate text-xs opacity-70">{a.role}</span>
                <span className="text-xs opacity-60">{a.model}</span>
              </div>
              <div className="flex flex-col items-end text-xs">
                <span className="rounded bg-primary/15 px-1.5 text-primary uppercase">
                  {a.status}
                </span>
                <span>♥ {a.heartbeat}</span>
                <span data-testid="tasks">{a.tasksCompleted} tasks</span>
              </div>
            </li>
          ))}
        </ul>
      </Card>

      <Card title="Create Agent">
        <p className="text-xs opacity-70">
          Spawn specialized agents for autonomous intelligence gathering, regulatory monitoring, or
          commerce tracking.
        </p>
        <div className="grid grid-cols-[4rem_1fr] gap-2">
          <Field label="Avatar">
            <input
              className={inputClass}
              value={avatar}
              onChange={(e) => setAvatar(e.target.value)}
            />
          </Field>
          <Field label="Name">
            <input
              className={inputClass}
              placeholder="e.g. Energy Tender Watchdog"
              value={name}
              onChange={(e) => setName(e.target.value)}
            />
          </Field>
        </div>
        <Field label="Role">
          <input
            className={inputClass}
            placeholder="Autonomous Web Research & Action Agent"
            value={role}
            onChange={(e) => setRole(e.target.value)}
          />
        </Field>
        <Field label="Model">
          <select className={inputClass} value={model} onChange={(e) => setModel(e.target.value)}>
            {AGENT_MODELS.map((m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </select>
        </Field>
        <button type="button" className={buttonClass} onClick={spawn}>
          Initialize Agent
        </button>
      </Card>

      <Card title="Launch Mission">
        <Field label="Target agent">
          <select className={inputClass} value={target} onChange={(e) => setTarget(e.target.value)}>
            {agents.map((a) => (
              <option key={a.id} value={a.id}>
                {a.avatar} {a.name}
              </option>
            ))}
          </select>
        </Field>
        <div className="flex flex-wrap gap-2">
          {MISSION_PRESETS.map((p) => (
            <button
              key={p.label}
              type="button"
              className={ghostButtonClass}
              onClick={() => setDirective(p.directive)}
            >
              {p.label}
            </button>
          ))}
        </div>
        <Field label="Directive">
          <textarea
            className={inputClass}
            rows={3}
            value={directive}
            placeholder="Describe the mission..."
            onChange={(e) => setDirective(e.target.value)}
          />
        </Field>
        <Field label="Recurrence">
          <select
            className={inputClass}
            value={recurrence}
            onChange={(e) => setRecurrence(e.target.value)}
          >
            {RECURRENCES.map((r) => (
              <option key={r.value} value={r.value}>
                {r.label}
              </option>
            ))}
          </select>
        </Field>
        <button
          type="button"
          className={buttonClass}
          disabled={!canLaunchMission(directive, running)}
          onClick={launch}
        >
          {running ? "Executing Swarm Mission..." : "Launch Autonomous Mission"}
        </button>
      </Card>

      <Card title="Live Swarm Telemetry Console">
        <ol
          className="flex max-h-80 flex-col gap-1 overflow-auto font-mono text-xs"
          data-testid="swarm-console"
        >
          {log.map((entry, i) => (
            <li
              key={log.length - i}
              className={entry.level === "success" ? "text-primary" : "opacity-90"}
            >
              <span className="opacity-60">[{entry.timestamp}]</span>{" "}
              <span className="font-semibold">{entry.agent}:</span> {entry.message}
            </li>
          ))}
        </ol>
      </Card>
    </div>
  );
}
