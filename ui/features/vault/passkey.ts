// The vault's platform passkey (Web Authentication): bound once from the import dialog, then
// asked for before autofill hands out a password.
import { base64ToBytes, bytesToBase64 } from "./base64";

export const PASSKEY_ID_KEY = "tovren_webauthn_passkey_id_v4";
const TIMEOUT_MS = 60_000;

export const PASSKEY_TEXT = {
  unavailable: "Platform WebAuthn (Windows Hello / Biometrics) requires HTTPS or localhost.",
  enrolled: "Hardware Biometric Passkey (Windows Hello / Touch ID / Fingerprint) bound to Vault!",
  enrollCancelled: "Biometric passkey enrollment cancelled.",
  enrollFailed: "Could not enroll platform biometric passkey.",
  noApi: "WebAuthn not available in this context.",
  verified: "Biometric identity verified.",
  verifyCancelled: "Biometric verification cancelled.",
  verifyFailed: "Biometric verification failed.",
} as const;

export interface PasskeyResult {
  ok: boolean;
  message: string;
}

function local(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function storedPasskeyId(): string | null {
  try {
    return local()?.getItem(PASSKEY_ID_KEY) || null;
  } catch {
    return null;
  }
}

/** Whether the page can make public-key credentials at all. */
export function hasPublicKeyCredentials(): boolean {
  return (
    typeof window !== "undefined" &&
    typeof window.PublicKeyCredential !== "undefined" &&
    typeof navigator !== "undefined" &&
    typeof navigator.credentials?.create === "function"
  );
}

const randomBytes = (n: number) => crypto.getRandomValues(new Uint8Array(n));

// The user closed the prompt or it timed out.
const cancelled = (e: unknown) =>
  e instanceof DOMException && (e.name === "NotAllowedError" || e.name === "AbortError");

const messageOf = (e: unknown) => (e instanceof Error && e.message ? e.message : "");

/** Creates a platform passkey for the vault and remembers its id. */
export async function enrollPasskey(): Promise<PasskeyResult> {
  if (!hasPublicKeyCredentials()) return { ok: false, message: PASSKEY_TEXT.unavailable };
  try {
    const platform =
      typeof PublicKeyCredential.isUserVerifyingPlatformAuthenticatorAvailable === "function"
        ? await PublicKeyCredential.isUserVerifyingPlatformAuthenticatorAvailable()
        : true;
    if (!platform) return { ok: false, message: PASSKEY_TEXT.unavailable };
  } catch {
    return { ok: false, message: PASSKEY_TEXT.unavailable };
  }
  try {
    const credential = (await navigator.credentials.create({
      publicKey: {
        challenge: randomBytes(32),
        rp: { name: "Tovren Keelstone Vault", id: window.location.hostname },
        user: {
          id: randomBytes(16),
          name: "vault-owner@tovren.local",
          displayName: "Tovren Keelstone Vault Owner",
        },
        pubKeyCredParams: [
          { type: "public-key", alg: -7 },
          { type: "public-key", alg: -257 },
        ],
        authenticatorSelection: {
          authenticatorAttachment: "platform",
          userVerification: "required",
          residentKey: "preferred",
        },
        timeout: TIMEOUT_MS,
      },
    })) as PublicKeyCredential | null;
    if (!credential) return { ok: false, message: PASSKEY_TEXT.enrollFailed };
    try {
      local()?.setItem(PASSKEY_ID_KEY, bytesToBase64(new Uint8Array(credential.rawId)));
    } catch {
      // the binding lasts for this page only
    }
    return { ok: true, message: PASSKEY_TEXT.enrolled };
  } catch (e) {
    if (cancelled(e)) return { ok: false, message: PASSKEY_TEXT.enrollCancelled };
    return { ok: false, message: messageOf(e) || PASSKEY_TEXT.enrollFailed };
  }
}

/** Asks the platform to confirm the user with the vault's passkey. */
export async function verifyPasskey(): Promise<PasskeyResult> {
  if (!hasPublicKeyCredentials() || typeof navigator.credentials.get !== "function") {
    return { ok: false, message: PASSKEY_TEXT.noApi };
  }
  const id = storedPasskeyId();
  let allow: PublicKeyCredentialDescriptor[] = [];
  if (id) {
    try {
      allow = [{ type: "public-key", id: base64ToBytes(id) }];
    } catch {
      allow = [];
    }
  }
  try {
    const assertion = await navigator.credentials.get({
      publicKey: {
        challenge: randomBytes(32),
        rpId: window.location.hostname,
        allowCredentials: allow,
        userVerification: "required",
        timeout: TIMEOUT_MS,
      },
    });
    if (!assertion) return { ok: false, message: PASSKEY_TEXT.verifyFailed };
    return { ok: true, message: PASSKEY_TEXT.verified };
  } catch (e) {
    if (cancelled(e)) return { ok: false, message: PASSKEY_TEXT.verifyCancelled };
    return { ok: false, message: messageOf(e) || PASSKEY_TEXT.verifyFailed };
  }
}
