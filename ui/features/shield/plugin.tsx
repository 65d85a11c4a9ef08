// The shield dialog in the browser page (toolbar shield button, palette).
import { lazy, Suspense } from "react";
import { registerOverlay } from "../browser";
import { startArmorClock } from "./armor";

const ShieldDialog = lazy(() =>
  import("./ShieldDialog").then((m) => ({ default: m.ShieldDialog })),
);

// The countdown runs while the browser page is up, not only while the dialog is open.
startArmorClock();

registerOverlay({
  id: "shield",
  title: "VESK OS KEELSTONE DEFENSE CORE",
  subtitle: "Ad shield, DNS-over-HTTPS, Counter-Intel and duress",
  toolbarLabel: "🛡",
  order: 10,
  render: ({ close }) => (
    <Suspense fallback={null}>
      <ShieldDialog onClose={close} />
    </Suspense>
  ),
});
