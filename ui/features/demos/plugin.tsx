import { browser, registerOverlay } from "../browser";
import { CookieVault } from "./CookieVault";
import { HistoryTimeline } from "./HistoryTimeline";

registerOverlay({
  id: "cookies",
  title: "Cookie & Session Vault",
  subtitle: "Sample session partition (demonstration)",
  toolbarLabel: "⊙",
  order: 80,
  render: () => <CookieVault />,
});

registerOverlay({
  id: "history",
  title: "Neural History & Timeline",
  subtitle: "Sample timeline (demonstration)",
  toolbarLabel: "↺",
  order: 81,
  render: ({ close }) => (
    <HistoryTimeline
      onSearch={(q) => {
        close();
        browser.executeSearch(q);
      }}
      onOpen={(url) => {
        close();
        browser.openAddress(url);
      }}
    />
  ),
});
