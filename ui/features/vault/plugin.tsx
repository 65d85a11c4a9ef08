// The vault in the browser page: its dialog, the encrypted storage of saved logins, the key's
// removal by the wipe and the duress flow, and the address field's autofill.
import { lazy, Suspense } from "react";
import { toast } from "../../lib/toast";
import {
  onSessionWipe,
  registerAutofill,
  registerCredentialStorage,
  registerOverlay,
} from "../browser";
import { runAutofill } from "./autofillRun";
import type { Credential } from "./credential";
import { credentialStorage } from "./credentialStorage";

const VaultDialog = lazy(() => import("./VaultDialog").then((m) => ({ default: m.VaultDialog })));

registerCredentialStorage(credentialStorage);
onSessionWipe(() => void credentialStorage.forget());

registerAutofill(async (credential) => {
  const r = await runAutofill(credential as Credential);
  toast(r.notice, { variant: r.copied ? "success" : "error", durationMs: r.durationMs });
});

registerOverlay({
  id: "vault",
  title: "Zuvezadevozuz E2EE Sync & Keelstone Password Vault",
  subtitle: "End-to-end encrypted sync, saved logins and one-time codes",
  order: 40,
  render: () => (
    <Suspense fallback={null}>
      <VaultDialog />
    </Suspense>
  ),
});
