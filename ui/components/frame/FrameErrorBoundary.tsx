// Last line of defence: an error in the page frame itself (providers, layout) replaces the
// whole document with a dark card.
import type { ReactNode } from "react";
import { cloudOrigin } from "../../bridge/cloud";
import { RetryBoundary } from "./RetryBoundary";

interface Props {
  children: ReactNode;
  /** Called when "Retry" renders the frame and it fails again. */
  onRetryFailed?: () => void;
}

function openCloudBrowser() {
  window.location.href = cloudOrigin + "/browser";
}

export function FrameErrorBoundary({ children, onRetryFailed }: Props) {
  return (
    <RetryBoundary
      onRetryFailed={onRetryFailed ?? openCloudBrowser}
      fallback={(error, retry) => (
        <div
          role="alert"
          style={{ colorScheme: "dark" }}
          className="fixed inset-0 z-[2147483647] flex items-center justify-center bg-[#07090E] p-6 text-slate-100"
        >
          <div className="w-full max-w-md rounded-2xl border border-emerald-900/60 bg-[#0d1117] p-8 text-center shadow-2xl">
            <h1 className="text-2xl font-bold text-emerald-400">Tovren Keelstone Browser</h1>
            <p className="mt-2 text-sm font-medium text-slate-300">
              Connecting to Keelstone Workspace
            </p>
            <p className="mt-4 break-words text-sm text-slate-400">
              {error.message || "Re-initializing browser session..."}
            </p>
            <div className="mt-6 flex justify-center gap-3">
              <button
                type="button"
                onClick={retry}
                className="rounded-lg bg-emerald-600 px-5 py-2 text-sm font-semibold text-white hover:bg-emerald-500"
              >
                Retry
              </button>
              <a
                href={cloudOrigin + "/browser"}
                className="rounded-lg border border-slate-700 px-5 py-2 text-sm font-semibold text-slate-200"
              >
                Launch Keelstone Cloud
              </a>
            </div>
          </div>
        </div>
      )}
    >
      {children}
    </RetryBoundary>
  );
}
