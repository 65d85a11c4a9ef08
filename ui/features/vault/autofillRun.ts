// The address field's "Autofill" button: passkey first when one is bound, then the password to
// the clipboard and the current one-time code in the notice. The password itself never appears
// in a notice.
import type { Credential } from "./credential";
import { storedPasskeyId, verifyPasskey } from "./passkey";
import { totpCode } from "./totp";

export interface AutofillOutcome {
  copied: boolean;
  notice: string;
  /** How long the notice stays. */
  durationMs: number;
}

export const autofillTooltip = (username: string) => `1-Click Vault Autofill (${username})`;

async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

export async function runAutofill(
  credential: Credential,
  nowMs: () => number = Date.now,
): Promise<AutofillOutcome> {
  if (storedPasskeyId()) {
    const check = await verifyPasskey();
    if (!check.ok) return { copied: false, notice: check.message, durationMs: 3000 };
  }
  const copied = await copyText(credential.secretPassword);
  const code = credential.totpSecret ? await totpCode(credential.totpSecret, nowMs()) : null;
  let notice = `Autofill (${credential.username}) — Password copied`;
  if (code) notice += ` • 2FA: ${code.code} (${code.secondsRemaining}s)`;
  return { copied, notice, durationMs: 5000 };
}
