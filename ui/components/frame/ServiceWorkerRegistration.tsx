// Registers the offline shell worker when the site is served from the web; never inside the
// desktop program, whose pages come from its own asset scheme.
import { useEffect } from "react";
import { isNativeShell } from "../../bridge/native";

const SHELL_ASSET_PROTOCOL = "tovren:";

export function shouldRegisterServiceWorker(): boolean {
  return (
    !isNativeShell() &&
    window.location.protocol !== SHELL_ASSET_PROTOCOL &&
    "serviceWorker" in navigator
  );
}

export function ServiceWorkerRegistration() {
  useEffect(() => {
    if (!shouldRegisterServiceWorker()) return;
    navigator.serviceWorker.register("/sw.js").catch(() => {
      // offline support is a nicety; the site works without it
    });
  }, []);
  return null;
}
