// The sync and password vault: what other features may use.
export type { Credential } from "./credential";
export { findAutofillCredential, autofillHost } from "./autofill";
export { totpCode, type TotpCode } from "./totp";
export { credentialStorage, CREDENTIALS_KEY, type CredentialStorage } from "./credentialStorage";
