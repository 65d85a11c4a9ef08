// The state providers of each page. A page mounts only the providers whose hooks it (or a
// feature plugged into it) reads, nested in one fixed order, outermost first: auth, wallet,
// search, emotion, palette, settings. The optional cloud backend's provider is read by no page
// of the desktop program, so none mounts it.
import type { ReactNode } from "react";
import { AuthProvider } from "../components/providers/AuthProvider";
import { SettingsProvider } from "../components/providers/SettingsProvider";
import { ThemePaletteProvider } from "../components/providers/ThemePaletteProvider";
import { WalletProvider } from "../components/providers/WalletProvider";
import { EmotionProvider, SearchProvider } from "../features/search";

/** The browser page: its search views read the search and the mood, the theme suite the palette. */
export function browserProviders(frame: ReactNode): ReactNode {
  return (
    <SearchProvider>
      <EmotionProvider>
        <ThemePaletteProvider>{frame}</ThemePaletteProvider>
      </EmotionProvider>
    </SearchProvider>
  );
}

/** The profile page: the local user, the wallet figures and the display preferences. */
export function profileProviders(frame: ReactNode): ReactNode {
  return (
    <AuthProvider>
      <WalletProvider>
        <SettingsProvider>{frame}</SettingsProvider>
      </WalletProvider>
    </AuthProvider>
  );
}
