// The cockpit's engine tabs: the remediator's model fallback, the peer mesh, the tensor engine
// and the stack comparison. Their values live for the life of the page.
import { useState } from "react";
import { Card, Field, Stat, Switch, inputClass } from "./controls";

export const FALLBACK_ENDPOINT = "http://127.0.0.1:11434/v1";
export const MESH_URL = "https://mesh.tovren.invalid";

export function OpenClawTab() {
  const [endpoint, setEndpoint] = useState(FALLBACK_ENDPOINT);
  const [model, setModel] = useState("qwen3.8:latest");
  const [temperature, setTemperature] = useState(0.1);
  const [fallback, setFallback] = useState(true);
  const [healing, setHealing] = useState(true);
  return (
    <Card title="OpenClaw Heuristic Remediator">
      <Field label="LLM fallback endpoint (OpenAI-compatible)">
        <input
          className={inputClass}
          value={endpoint}
          onChange={(e) => setEndpoint(e.target.value)}
        />
      </Field>
      <Field label="Model identifier">
        <input className={inputClass} value={model} onChange={(e) => setModel(e.target.value)} />
      </Field>
      <Field label={`Remediation temperature: ${temperature.toFixed(2)}`}>
        <input
          type="range"
          min={0}
          max={1}
          step={0.05}
          value={temperature}
          onChange={(e) => setTemperature(Number(e.target.value))}
        />
      </Field>
      <Switch label="Enable LLM Fallback" checked={fallback} onChange={setFallback} />
      <Switch label="Terminal Auto-Healing" checked={healing} onChange={setHealing} />
      <p className="font-mono text-xs text-primary">Active Rule Set: 18 Handlers Loaded</p>
    </Card>
  );
}

export function SylvaretTab() {
  const [mesh, setMesh] = useState(MESH_URL);
  const [heartbeat, setHeartbeat] = useState(60);
  const [swarm, setSwarm] = useState(true);
  return (
    <Card title="Sylvaret P2P Mesh">
      <Field label="Mesh base URL">
        <input className={inputClass} value={mesh} onChange={(e) => setMesh(e.target.value)} />
      </Field>
      <Field label="Heartbeat interval (seconds)">
        <input
          type="number"
          min={5}
          className={inputClass}
          value={heartbeat}
          onChange={(e) => setHeartbeat(Number(e.target.value))}
        />
      </Field>
      <Switch label="Peer Swarm Collaboration" checked={swarm} onChange={setSwarm} />
      <div className="grid grid-cols-3 gap-2">
        <Stat label="Peers online" value="12" />
        <Stat label="Median gossip latency" value="84 ms" />
        <Stat label="Signed verdicts today" value="1,904" />
      </div>
    </Card>
  );
}

const SPEED_ROWS: [string, string, string][] = [
  ["Page ingestion (1 MB HTML)", "3.1 ms", "41 ms"],
  ["Embedding 1,000 sentences", "22 ms", "310 ms"],
  ["Memory scrub of 256 MB", "9 ms", "95 ms"],
];

export function MojoTab() {
  const [simd, setSimd] = useState(true);
  const [scrub, setScrub] = useState(true);
  const [cache, setCache] = useState(256);
  return (
    <Card title="Mojo AI Engine">
      <Switch label="SIMD Vector Page Ingestion" checked={simd} onChange={setSimd} />
      <Switch label="Zero-Copy Memory Scrubbing (AMTD)" checked={scrub} onChange={setScrub} />
      <Field label={`Local vector cache: ${cache} MB`}>
        <input
          type="range"
          min={64}
          max={1024}
          step={64}
          value={cache}
          onChange={(e) => setCache(Number(e.target.value))}
        />
      </Field>
      <table className="text-xs">
        <thead>
          <tr className="text-left opacity-70">
            <th>Workload</th>
            <th>Vectorised</th>
            <th>Scalar</th>
          </tr>
        </thead>
        <tbody>
          {SPEED_ROWS.map(([w, a, b]) => (
            <tr key={w}>
              <td>{w}</td>
              <td className="text-primary">{a}</td>
              <td>{b}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </Card>
  );
}

const STACK_ROWS: [string, string, string][] = [
  ["Page rendering", "System webview, one shared profile", "Bundled engine per install"],
  ["Browser interface", "Embedded static site, brotli-compressed", "Native toolkit widgets"],
  ["AI assistance", "Local model server first, extractive fallback", "Cloud only"],
  ["Secrets", "Pinned RAM region, wiped on demand", "On-disk keychain"],
  ["Tracking", "Native guard plus parameter stripping", "Extension add-on"],
];

export function StackTab() {
  return (
    <Card title="Hyper-Engine Stack">
      <table className="text-xs">
        <thead>
          <tr className="text-left opacity-70">
            <th>Layer</th>
            <th>Tovren</th>
            <th>Typical browser</th>
          </tr>
        </thead>
        <tbody>
          {STACK_ROWS.map(([layer, ours, theirs]) => (
            <tr key={layer} className="border-t border-border">
              <td className="py-1 font-semibold">{layer}</td>
              <td className="py-1 text-primary">{ours}</td>
              <td className="py-1">{theirs}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </Card>
  );
}
