// The state providers every page can use, outermost first.
import type { ReactNode } from "react";
import { AuthProvider } from "./AuthProvider";
import { EmotionProvider, SearchProvider } from "../../features/search";
import { SettingsProvider } from "./SettingsProvider";
import { ThemePaletteProvider } from "./ThemePaletteProvider";
import { WalletProvider } from "./WalletProvider";

export function AppProviders({ children }: { children: ReactNode }) {
  return (
    <AuthProvider>
      <WalletProvider>
        <SearchProvider>
          <EmotionProvider>
            <ThemePaletteProvider>
              <SettingsProvider>{children}</SettingsProvider>
            </ThemePaletteProvider>
          </EmotionProvider>
        </SearchProvider>
      </WalletProvider>
    </AuthProvider>
  );
}
