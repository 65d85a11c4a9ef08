// The studio: local tools that never upload the user's files.
import { useState } from "react";
import { CaptureTab } from "./CaptureTab";
import { DevTab } from "./DevTab";
import { FilesTab } from "./FilesTab";
import { NotebookTab } from "./NotebookTab";
import type { ClipContext } from "./notes";

export type StudioTabId = "files" | "notebook" | "capture" | "devtools";

export const STUDIO_TABS: readonly { id: StudioTabId; label: string }[] = [
  { id: "files", label: "File & EXIF Studio" },
  { id: "notebook", label: "Research Notebook" },
  { id: "capture", label: "Capture & Record" },
  { id: "devtools", label: "Dev & Crypto Lab" },
];

export default function StudioDialog({
  initialTab,
  activeUrl,
  context,
}: {
  initialTab: StudioTabId;
  activeUrl: string;
  context: ClipContext;
}) {
  const [tab, setTab] = useState<StudioTabId>(initialTab);
  return (
    <div className="flex flex-col gap-3" data-testid="studio">
      <nav role="tablist" className="flex flex-wrap gap-2">
        {STUDIO_TABS.map((t) => (
          <button
            key={t.id}
            role="tab"
            type="button"
            aria-selected={tab === t.id}
            onClick={() => setTab(t.id)}
            className={`rounded-lg border px-3 py-1.5 text-sm ${tab === t.id ? "bg-primary font-bold text-background" : ""}`}
          >
            {t.label}
          </button>
        ))}
      </nav>
      <div role="tabpanel">
        {tab === "files" && <FilesTab activeUrl={activeUrl} />}
        {tab === "notebook" && <NotebookTab context={context} />}
        {tab === "capture" && <CaptureTab />}
        {tab === "devtools" && <DevTab activeUrl={activeUrl} />}
      </div>
    </div>
  );
}
