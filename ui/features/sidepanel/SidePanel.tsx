// The AI side panel: reader, agent skills, local models, tables, translation and the domain
// audit, with the page scan at its head. It works on the active tab that the browser gives it.
import { useEffect, useState, type ReactNode } from "react";
import { domainAudit, type DomainAuditResult, type PanelTab } from "./document";
import { HermesSection } from "./HermesSection";
import { LocalAiSection, ReaderSection, TablesSection, TranslateSection } from "./sections";
import { runProbes, usePanel, type PanelContext } from "./store";

export const PANEL_TABS = [
  { id: "reader", label: "Read/PDF" },
  { id: "hermes", label: "Hermes" },
  { id: "local-ai", label: "Local AI" },
  { id: "tables", label: "Tables" },
  { id: "translate", label: "Translate" },
  { id: "audit", label: "Audit" },
] as const;

export type PanelTabId = (typeof PANEL_TABS)[number]["id"];

/** The page scan the browser shows at the panel's head. */
export interface PanelScan {
  url: string;
  latency: string;
  readingTime: string;
  security: string;
  keyEntities: string[];
  summary: string;
}

export interface SidePanelProps {
  activeTab?: PanelTab;
  visibleTabs: readonly PanelTab[];
  /** The section asked for on opening: "agent" opens the agent tab. */
  section?: string;
  initialTab?: PanelTabId;
  phone?: boolean;
  scan?: PanelScan | null;
  audit?: DomainAuditResult | null;
  onScan?: () => void;
  onClose: () => void;
}

function tabForSection(section: string | undefined, fallback: PanelTabId): PanelTabId {
  if (section === "agent" || section === "hermes") return "hermes";
  if (section === "audit") return "audit";
  if (section === "scan") return "reader";
  return fallback;
}

export function SidePanel(props: SidePanelProps) {
  const { activeTab, visibleTabs, section, phone, scan, onClose } = props;
  const [tab, setTab] = useState<PanelTabId>(() =>
    tabForSection(section, props.initialTab ?? "reader"),
  );
  useEffect(() => {
    if (section) setTab((t) => tabForSection(section, t));
  }, [section]);
  useEffect(() => {
    void runProbes();
  }, []);

  const probe = usePanel((s) => s.probe);
  const model = usePanel((s) => s.model);
  const ctx: PanelContext = { activeTab, visibleTabs };

  return (
    <aside
      data-testid="ai-panel"
      data-layout={phone ? "phone" : "desktop"}
      aria-label="AI side panel"
      className="flex h-full w-full flex-col overflow-hidden bg-card text-card-foreground"
    >
      <header className="flex items-center gap-2 border-b border-border px-3 py-2">
        <div className="flex min-w-0 flex-1 flex-col">
          <span className="text-sm font-bold">AI Sidecar &amp; Hermes SKILL.md Agent</span>
          <span className="truncate text-[11px] opacity-70" data-testid="panel-runtime">
            {probe ? `${probe.runtime} · ${model}` : "Probing local runtimes..."}
          </span>
        </div>
        <button
          type="button"
          aria-label="Close side panel"
          onClick={onClose}
          className="rounded px-2 py-1 text-sm hover:bg-foreground/10"
        >
          ✕
        </button>
      </header>

      {scan && <ScanHead scan={scan} />}

      <nav role="tablist" className="flex flex-wrap gap-1 border-b border-border px-2 py-1">
        {PANEL_TABS.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            aria-selected={tab === t.id}
            onClick={() => setTab(t.id)}
            className={
              "rounded px-2 py-1 text-xs " +
              (tab === t.id ? "bg-primary text-background" : "hover:bg-foreground/10")
            }
          >
            {t.label}
          </button>
        ))}
      </nav>

      <div className="flex-1 overflow-y-auto p-3 text-sm" role="tabpanel">
        {tab === "reader" && <ReaderSection ctx={ctx} />}
        {tab === "hermes" && <HermesSection ctx={ctx} />}
        {tab === "local-ai" && <LocalAiSection />}
        {tab === "tables" && <TablesSection />}
        {tab === "translate" && <TranslateSection ctx={ctx} />}
        {tab === "audit" && (
          <AuditSection
            audit={props.audit ?? (activeTab?.url ? domainAudit(activeTab.url) : null)}
            onScan={props.onScan}
          />
        )}
      </div>
    </aside>
  );
}

function ScanHead({ scan }: { scan: PanelScan }) {
  return (
    <section
      data-testid="scan-result"
      className="flex flex-col gap-1 border-b border-border p-3 text-xs"
    >
      <div className="flex flex-wrap gap-2 font-semibold">
        <span>⚡ {scan.latency}</span>
        <span>{scan.readingTime}</span>
        <span className="text-primary">{scan.security}</span>
      </div>
      <div className="flex flex-wrap gap-1">
        {scan.keyEntities.map((e, i) => (
          <span key={i} className="rounded bg-foreground/10 px-1.5">
            {e}
          </span>
        ))}
      </div>
      {scan.summary && <p className="opacity-80">{scan.summary}</p>}
    </section>
  );
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex justify-between gap-2">
      <span className="opacity-70">{label}</span>
      <span className="text-right font-semibold">{children}</span>
    </div>
  );
}

function AuditSection({ audit, onScan }: { audit: DomainAuditResult | null; onScan?: () => void }) {
  if (!audit) {
    return (
      <div className="flex flex-col gap-2">
        <p className="opacity-70">Open a web page to audit its domain.</p>
        {onScan && (
          <button type="button" className="rounded border border-border px-2 py-1" onClick={onScan}>
            ⚡ Scan Page
          </button>
        )}
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-2" data-testid="audit">
      <Row label="Address">
        <span className="break-all">{audit.url}</span>
      </Row>
      <Row label="Consensus score">{audit.consensusScore}</Row>
      <Row label="Verdict">{audit.verdict}</Row>
      <Row label="Peer votes">{audit.peerVotes}</Row>
      {audit.vectors.length > 0 && (
        <ul className="list-disc pl-5 text-xs">
          {audit.vectors.map((v, i) => (
            <li key={i}>{v}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
