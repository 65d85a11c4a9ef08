// A plain page body: a heading and one line of text.
import type { ReactNode } from "react";

export function PlaceholderPage({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <section className="mx-auto flex w-full max-w-3xl flex-1 flex-col gap-3 p-8">
      <h1 className="text-2xl font-bold">{title}</h1>
      {children && <div className="text-sm opacity-80">{children}</div>}
    </section>
  );
}
