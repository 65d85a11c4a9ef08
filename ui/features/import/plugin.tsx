// The import dialog in the browser page (palette "1-Click Chrome / Safari Bookmark Importer").
import { lazy, Suspense } from "react";
import { registerOverlay } from "../browser";

const ImportDialog = lazy(() =>
  import("./ImportDialog").then((m) => ({ default: m.ImportDialog })),
);

registerOverlay({
  id: "import",
  title: "Import Bookmarks, OS Default & PQ-OTA Integrity",
  subtitle: "Chrome, Edge, Brave, Vivaldi, Opera, bookmark files and password CSVs",
  order: 30,
  render: () => (
    <Suspense fallback={null}>
      <ImportDialog />
    </Suspense>
  ),
});
