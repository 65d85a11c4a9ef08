// Plugs the ghost view into the browser page's ghost-mode tabs and split pane. The view's code
// loads on first use, so the browser page's first load stays small.
import { lazy, Suspense } from "react";
import { registerGhostView } from "../browser";

const GhostView = lazy(() => import("./GhostView").then((m) => ({ default: m.GhostView })));

registerGhostView((ctx) => (
  <Suspense fallback={null}>
    <GhostView
      url={ctx.url}
      onNavigate={ctx.onNavigate}
      onOpenRaw={ctx.onOpenRaw}
      placement={ctx.placement}
    />
  </Suspense>
));
