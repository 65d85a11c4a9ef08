// The AI side panel: what other features may use of it.
export { extractiveSummary, type ExtractiveSummary } from "./extractive";
export {
  SidePanel,
  PANEL_TABS,
  type SidePanelProps,
  type PanelScan,
  type PanelTabId,
} from "./SidePanel";
export type { PanelTab } from "./document";
export { resetPanel } from "./store";
