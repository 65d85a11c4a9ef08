// Gives the pages the optional cloud backend's handles, or empty ones in standalone mode.
import { createContext, useContext, useState, type ReactNode } from "react";
import {
  BACKEND_CONFIG,
  initCloudBackend,
  type BackendConfig,
  type BackendInitializer,
  type BackendState,
} from "../../lib/cloudBackend";

const FirebaseContext = createContext<BackendState | null>(null);

export function FirebaseProvider({
  children,
  config = BACKEND_CONFIG,
  initializer,
}: {
  children: ReactNode;
  config?: BackendConfig;
  initializer?: BackendInitializer;
}) {
  const [state] = useState(() => initCloudBackend(config, initializer));
  return <FirebaseContext.Provider value={state}>{children}</FirebaseContext.Provider>;
}

export function useFirebase(): BackendState {
  const ctx = useContext(FirebaseContext);
  if (!ctx) throw new Error("useFirebase must be used within a FirebaseProvider");
  return ctx;
}
