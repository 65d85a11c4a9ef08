// The app store in the browser page (palette; Escape closes it).
import { lazy, Suspense } from "react";
import { registerOverlay } from "../browser";

const AppStoreDialog = lazy(() =>
  import("./AppStoreDialog").then((m) => ({ default: m.AppStoreDialog })),
);

registerOverlay({
  id: "appstore",
  title: "Tovren App Store & Chrome MV3 Extensions",
  subtitle: "Native extensions, unpacked Chrome extensions and the app catalogue",
  order: 50,
  render: () => (
    <Suspense fallback={null}>
      <AppStoreDialog />
    </Suspense>
  ),
});
