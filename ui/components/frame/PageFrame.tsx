// What surrounds every page: error guards, colour scheme, the page's own state providers, the
// column layout and the toasts.
import type { ReactNode } from "react";
import { ColorSchemeProvider } from "./ColorSchemeProvider";
import { FrameErrorBoundary } from "./FrameErrorBoundary";
import { RecoveryBoundary } from "./RecoveryBoundary";
import { ServiceWorkerRegistration } from "./ServiceWorkerRegistration";
import { Toaster } from "./Toaster";

/** Wraps a page's frame in the state providers that page reads (see ui/pages/providers.tsx). */
export type PageProviders = (frame: ReactNode) => ReactNode;

export function PageFrame({
  page,
  providers,
  children,
}: {
  page: string;
  providers?: PageProviders;
  children: ReactNode;
}) {
  const frame = (
    <>
      <ServiceWorkerRegistration />
      <div className="flex min-h-screen flex-col bg-background text-foreground">
        <main data-page={page} className="flex flex-1 flex-col">
          <RecoveryBoundary>{children}</RecoveryBoundary>
        </main>
      </div>
      <Toaster />
    </>
  );
  return (
    <FrameErrorBoundary>
      <ColorSchemeProvider>{providers ? providers(frame) : frame}</ColorSchemeProvider>
    </FrameErrorBoundary>
  );
}
