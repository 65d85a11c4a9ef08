// The security shield dialog: registered with the browser page from plugin.tsx.
export { ShieldDialog } from "./ShieldDialog";
