// The AI side panel: what other features may use of it.
export { extractiveSummary, type ExtractiveSummary } from "./extractive";
