// Display preferences held in page memory.
import { createContext, useContext, useMemo, useState, type ReactNode } from "react";

interface SettingsValue {
  showAds: boolean;
  showStats: boolean;
  setShowAds: (v: boolean) => void;
  setShowStats: (v: boolean) => void;
}

const SettingsContext = createContext<SettingsValue | null>(null);

export function SettingsProvider({ children }: { children: ReactNode }) {
  const [showAds, setShowAds] = useState(false);
  const [showStats, setShowStats] = useState(false);
  const value = useMemo(
    () => ({ showAds, showStats, setShowAds, setShowStats }),
    [showAds, showStats],
  );
  return <SettingsContext.Provider value={value}>{children}</SettingsContext.Provider>;
}

export function useSettings(): SettingsValue {
  const ctx = useContext(SettingsContext);
  if (!ctx) throw new Error("useSettings must be used within a SettingsProvider");
  return ctx;
}
