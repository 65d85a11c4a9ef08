// Draws the page's toasts in the bottom-right corner.
import { useEffect, useState } from "react";
import { dismissToast, subscribeToasts, type Toast } from "../../lib/toast";

const VARIANT_CLASSES: Record<Toast["variant"], string> = {
  default: "border-border",
  success: "border-emerald-500/60",
  error: "border-red-500/60",
};

export function Toaster() {
  const [toasts, setToasts] = useState<readonly Toast[]>([]);
  useEffect(() => subscribeToasts(setToasts), []);
  if (toasts.length === 0) return null;
  return (
    <ol
      aria-live="polite"
      className="pointer-events-none fixed bottom-4 right-4 z-[1000] flex w-80 flex-col gap-2"
    >
      {toasts.map((t) => (
        <li
          key={t.id}
          role="status"
          className={`pointer-events-auto rounded-xl border bg-card p-3 text-card-foreground shadow-lg ${VARIANT_CLASSES[t.variant]}`}
        >
          <div className="flex items-start justify-between gap-2">
            <div>
              <p className="text-sm font-semibold">{t.title}</p>
              {t.description && <p className="mt-0.5 text-xs opacity-75">{t.description}</p>}
            </div>
            <button
              type="button"
              aria-label="Dismiss"
              onClick={() => dismissToast(t.id)}
              className="text-xs opacity-60 hover:opacity-100"
            >
              ✕
            </button>
          </div>
        </li>
      ))}
    </ol>
  );
}
