// What surrounds every page: error guards, colour scheme, cloud backend, state providers,
// the column layout and the toasts.
import type { ReactNode } from "react";
import { AppProviders } from "../providers/AppProviders";
import { ColorSchemeProvider } from "./ColorSchemeProvider";
import { FirebaseProvider } from "./FirebaseProvider";
import { FrameErrorBoundary } from "./FrameErrorBoundary";
import { RecoveryBoundary } from "./RecoveryBoundary";
import { ServiceWorkerRegistration } from "./ServiceWorkerRegistration";
import { Toaster } from "./Toaster";

export function PageFrame({ page, children }: { page: string; children: ReactNode }) {
  return (
    <FrameErrorBoundary>
      <ColorSchemeProvider>
        <FirebaseProvider>
          <AppProviders>
            <ServiceWorkerRegistration />
            <div className="flex min-h-screen flex-col bg-background text-foreground">
              <main data-page={page} className="flex flex-1 flex-col">
                <RecoveryBoundary>{children}</RecoveryBoundary>
              </main>
            </div>
            <Toaster />
          </AppProviders>
        </FirebaseProvider>
      </ColorSchemeProvider>
    </FrameErrorBoundary>
  );
}
