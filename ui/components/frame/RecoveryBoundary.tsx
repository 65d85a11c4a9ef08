// Catches an error thrown while a page renders and shows a recovery card in its place.
import type { ReactNode } from "react";
import { cloudOrigin } from "../../bridge/cloud";
import { RetryBoundary } from "./RetryBoundary";

export { ERROR_LOG_PREFIX } from "./RetryBoundary";

interface Props {
  children: ReactNode;
  /** Called when a re-render after "Reload Workspace" fails again. */
  onReloadFailed?: () => void;
}

function reloadWindow() {
  window.location.reload();
}

export function RecoveryBoundary({ children, onReloadFailed }: Props) {
  return (
    <RetryBoundary
      onRetryFailed={onReloadFailed ?? reloadWindow}
      fallback={(error, retry) => (
        <div role="alert" className="flex flex-1 items-center justify-center p-6">
          <div className="w-full max-w-md rounded-2xl border border-border bg-card p-6 text-card-foreground shadow-xl">
            <p className="text-xs font-semibold uppercase tracking-widest text-emerald-600">
              Isolated runtime notice
            </p>
            <h1 className="mt-1 text-xl font-bold">Tovren Self-Healing Guard</h1>
            <p className="mt-3 break-words text-sm opacity-80">
              {error.message || "Unexpected runtime condition recovered."}
            </p>
            <div className="mt-5 flex flex-wrap gap-3">
              <button
                type="button"
                onClick={retry}
                className="rounded-lg bg-emerald-600 px-4 py-2 text-sm font-semibold text-white hover:bg-emerald-500"
              >
                Reload Workspace
              </button>
              <a
                href={cloudOrigin + "/browser"}
                className="rounded-lg border border-border px-4 py-2 text-sm font-semibold"
              >
                Open Cloud Mode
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
