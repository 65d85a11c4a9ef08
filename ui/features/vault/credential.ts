// A saved login, as the vault, the import dialog and the address field's autofill share it.

export interface Credential {
  id: string;
  /** Lower-case host name without a leading "www." label. */
  domain: string;
  username: string;
  secretPassword: string;
  /** An otpauth:// URI or a bare base32 secret, when the login has a second factor. */
  totpSecret?: string;
  passkeyBound: boolean;
  updatedAt: string;
}
