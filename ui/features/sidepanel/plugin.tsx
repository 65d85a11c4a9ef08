// Puts the side panel beside the browser page's content area, fed with the active tab, the
// open tabs and the page's scan and audit.
import { Suspense, lazy } from "react";
import { useFormFactor } from "../../bridge";
import {
  browser,
  onSessionWipe,
  registerSidePanel,
  useBrowser,
  type SidePanelContext,
} from "../browser";

// The panel's code loads when it first opens, so the browser page starts small.
const SidePanel = lazy(() => import("./SidePanel").then((m) => ({ default: m.SidePanel })));

function ConnectedPanel({ ctx }: { ctx: SidePanelContext }) {
  const scan = useBrowser((s) => s.scan);
  const audit = useBrowser((s) => s.audit);
  const formFactor = useFormFactor();
  return (
    <Suspense fallback={<p className="p-3 text-xs opacity-70">Loading the AI panel...</p>}>
      <SidePanel
        activeTab={ctx.activeTab}
        visibleTabs={ctx.visibleTabs}
        section={ctx.section}
        phone={formFactor === "iphone" || formFactor === "android-phone"}
        scan={scan}
        audit={audit}
        onScan={() => void browser.scanPage()}
        onClose={ctx.close}
      />
    </Suspense>
  );
}

registerSidePanel((ctx) => <ConnectedPanel ctx={ctx} />);
// A wipe forgets the panel's documents and answers (nothing to forget if it never opened).
onSessionWipe(() => void import("./store").then((m) => m.resetPanel()));
