// The attention wallet in the browser page: the ledger ticks from the moment the page loads.
import {
  browser,
  getBrowserState,
  onSessionWipe,
  registerOverlay,
  selectActiveTab,
} from "../browser";
import { LedgerStore } from "./ledgerStore";
import { WalletDialog } from "./WalletDialog";

function localStorageOrNull(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export const ledgerStore = new LedgerStore({
  storage: localStorageOrNull(),
  isHidden: () => document.visibilityState === "hidden",
  activeUrl: () => {
    const tab = selectActiveTab(getBrowserState());
    return tab?.mode === "webview" ? tab.url : "";
  },
});
ledgerStore.start();
onSessionWipe(() => ledgerStore.reset());

registerOverlay({
  id: "wallet",
  title: "Le Diduzer — Keelstone Attention Economy",
  subtitle: "Le Diduzer 80/10/5/5 Ethical Attention Wallet",
  toolbarLabel: "€",
  order: 70,
  render: ({ close }) => (
    <WalletDialog
      store={ledgerStore}
      onInspect={(url) => {
        close();
        browser.navigateInGhost(url);
      }}
    />
  ),
});
