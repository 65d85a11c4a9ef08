// Small shared pieces of the panel's sections.
import type { ReactNode } from "react";

export const input =
  "w-full rounded border border-border bg-background px-2 py-1 text-sm text-foreground outline-none focus:border-primary";
export const button =
  "rounded bg-primary px-2 py-1 text-xs font-semibold text-background disabled:opacity-40";
export const subtle =
  "rounded border border-border px-2 py-1 text-xs hover:border-primary disabled:opacity-40";

/** Which engine produced an answer, always shown beside it. */
export function EngineLabel({ engine }: { engine: string }) {
  return (
    <span
      data-testid="engine"
      className="text-[10px] font-semibold tracking-wide text-primary uppercase"
    >
      {engine}
    </span>
  );
}

export function Block({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2 border-b border-border pb-3">
      <h3 className="text-xs font-bold tracking-wide uppercase opacity-80">{title}</h3>
      {children}
    </section>
  );
}
