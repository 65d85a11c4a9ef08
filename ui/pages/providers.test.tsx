// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { useEffect, type ReactNode } from "react";
import { render } from "../components/test/render";
import { useAuth } from "../components/providers/AuthProvider";
import { useSettings } from "../components/providers/SettingsProvider";
import { useTheme } from "../components/providers/ThemePaletteProvider";
import { useWallet } from "../components/providers/WalletProvider";
import { useEmotion, useSearch } from "../features/search";
import { browserProviders, profileProviders } from "./providers";

const HOOKS: Record<string, () => unknown> = {
  useAuth,
  useWallet,
  useSearch,
  useEmotion,
  useTheme,
  useSettings,
};

// Which hooks each page's providers answer; every other hook still throws its own text there.
const PAGES: [string, (frame: ReactNode) => ReactNode, string[]][] = [
  ["browser", browserProviders, ["useSearch", "useEmotion", "useTheme"]],
  ["profile", profileProviders, ["useAuth", "useWallet", "useSettings"]],
];

describe("page providers", () => {
  it.each(PAGES)(
    "the %s page's providers answer the hooks its views read, and no others",
    (_page, providers, used) => {
      const answered: string[] = [];
      function Probe() {
        const got = Object.entries(HOOKS).filter(([, hook]) => {
          try {
            return hook() !== null;
          } catch {
            return false;
          }
        });
        useEffect(() => {
          answered.push(...got.map(([name]) => name));
        });
        return null;
      }
      const view = render(<>{providers(<Probe />)}</>);
      expect(answered.sort()).toEqual([...used].sort());
      view.unmount();
    },
  );
});
