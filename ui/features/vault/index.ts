// The sync and password vault: what other features may use.
export type { Credential } from "./credential";
export { findAutofillCredential, autofillHost } from "./autofill";
export { totpCode, type TotpCode } from "./totp";
export { credentialStorage, CREDENTIALS_KEY, type CredentialStorage } from "./credentialStorage";
export {
  enrollPasskey,
  verifyPasskey,
  storedPasskeyId,
  hasPublicKeyCredentials,
  PASSKEY_ID_KEY,
  PASSKEY_TEXT,
  type PasskeyResult,
} from "./passkey";
export { runAutofill, autofillTooltip, type AutofillOutcome } from "./autofillRun";
