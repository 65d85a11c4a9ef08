// The agent cockpit at "/settings".
import { useState } from "react";
import { Stat } from "./controls";
import { MojoTab, OpenClawTab, StackTab, SylvaretTab } from "./EngineTabs";
import { HermesTab } from "./HermesTab";
import { SwarmTab } from "./SwarmTab";

export const COCKPIT_TABS = [
  { id: "swarm", label: "Agent Swarm" },
  { id: "hermes", label: "Hermes & MCP" },
  { id: "openclaw", label: "OpenClaw Remediator" },
  { id: "sylvaret", label: "Sylvaret P2P Mesh" },
  { id: "mojo", label: "Mojo AI Engine" },
  { id: "stack", label: "Hyper-Engine Stack" },
] as const;

type TabId = (typeof COCKPIT_TABS)[number]["id"];

export function Cockpit() {
  const [tab, setTab] = useState<TabId>("swarm");
  return (
    <div className="mx-auto flex w-full max-w-6xl flex-col gap-4 p-4">
      <header className="flex flex-wrap items-center gap-3">
        <a
          href="/"
          className="rounded-md border border-border px-3 py-1.5 text-sm hover:border-primary"
        >
          ← Back to Browser
        </a>
        <h1 className="flex-1 text-xl font-black tracking-wide">
          TOVREN AGENT COCKPIT &amp; HYPER-ENGINE
        </h1>
        <span className="rounded-full bg-primary/15 px-2 py-0.5 text-xs text-primary">
          LOCAL-FIRST
        </span>
        <span className="rounded-full bg-primary/15 px-2 py-0.5 text-xs text-primary">
          4 AGENT CLASSES
        </span>
        <span className="rounded-full bg-primary/15 px-2 py-0.5 text-xs text-primary">
          MCP JSON-RPC 2.0
        </span>
      </header>

      <section className="grid grid-cols-2 gap-2 rounded-xl border border-border bg-card p-4 sm:grid-cols-4">
        <Stat label="Skills learned this month" value="27" />
        <Stat label="Missions run offline" value="94%" />
        <Stat label="Median mission time" value="3.6 s" />
        <Stat label="Bytes sent to third parties" value="0" />
      </section>

      <nav role="tablist" className="flex flex-wrap gap-1 border-b border-border">
        {COCKPIT_TABS.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            aria-selected={tab === t.id}
            onClick={() => setTab(t.id)}
            className={
              "rounded-t-md px-3 py-1.5 text-sm " +
              (tab === t.id ? "bg-primary text-background" : "hover:bg-foreground/10")
            }
          >
            {t.label}
          </button>
        ))}
      </nav>

      {/* Every tab stays mounted so that a running mission and the console survive a switch. */}
      <div role="tabpanel" hidden={tab !== "swarm"}>
        <SwarmTab />
      </div>
      <div role="tabpanel" hidden={tab !== "hermes"}>
        <HermesTab />
      </div>
      <div role="tabpanel" hidden={tab !== "openclaw"}>
        <OpenClawTab />
      </div>
      <div role="tabpanel" hidden={tab !== "sylvaret"}>
        <SylvaretTab />
      </div>
      <div role="tabpanel" hidden={tab !== "mojo"}>
        <MojoTab />
      </div>
      <div role="tabpanel" hidden={tab !== "stack"}>
        <StackTab />
      </div>
    </div>
  );
}
