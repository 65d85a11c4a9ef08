// Small building blocks of the cockpit's forms.
import type { ReactNode } from "react";

export function Card({ title, children }: { title?: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3 rounded-xl border border-border bg-card p-4 text-card-foreground">
      {title && <h2 className="text-sm font-semibold tracking-wide uppercase">{title}</h2>}
      {children}
    </section>
  );
}

export function Switch({
  label,
  checked,
  onChange,
}: {
  label: string;
  checked: boolean;
  onChange: (v: boolean) => void;
}) {
  return (
    <label className="flex cursor-pointer items-center justify-between gap-3 text-sm">
      <span>{label}</span>
      <button
        type="button"
        role="switch"
        aria-checked={checked}
        aria-label={label}
        onClick={() => onChange(!checked)}
        className={
          "relative h-5 w-9 rounded-full transition-colors " +
          (checked ? "bg-primary" : "bg-foreground/20")
        }
      >
        <span
          className={
            "absolute top-0.5 h-4 w-4 rounded-full bg-white transition-all " +
            (checked ? "left-4.5" : "left-0.5")
          }
        />
      </button>
    </label>
  );
}

export function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-1 text-xs font-medium">
      <span className="opacity-70">{label}</span>
      {children}
    </label>
  );
}

export const inputClass =
  "rounded-md border border-border bg-background px-2 py-1.5 text-sm text-foreground outline-none focus:border-primary";

export const buttonClass =
  "rounded-md bg-primary px-3 py-1.5 text-sm font-semibold text-background disabled:cursor-not-allowed disabled:opacity-40";

export const ghostButtonClass =
  "rounded-md border border-border px-2 py-1 text-xs hover:border-primary disabled:opacity-40";

export function Stat({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex flex-col rounded-lg border border-border p-3">
      <span className="text-lg font-bold text-primary">{value}</span>
      <span className="text-xs opacity-70">{label}</span>
    </div>
  );
}
