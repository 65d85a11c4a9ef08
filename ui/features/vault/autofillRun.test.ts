// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { runAutofill } from "./autofillRun";
import { PASSKEY_ID_KEY, PASSKEY_TEXT } from "./passkey";
import type { Credential } from "./credential";

const cred: Credential = {
  id: "cred_1",
  domain: "example.com",
  username: "alice",
  secretPassword: "hunter2-secret",
  totpSecret: "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ",
  passkeyBound: true,
  updatedAt: "",
};

let clipboard: ReturnType<typeof vi.fn>;

function stubCredentials(get: () => Promise<unknown>) {
  vi.stubGlobal("PublicKeyCredential", function PublicKeyCredential() {});
  Object.defineProperty(navigator, "credentials", {
    value: { create: vi.fn(), get: vi.fn(get) },
    configurable: true,
  });
}

beforeEach(() => {
  localStorage.clear();
  clipboard = vi.fn(async () => undefined);
  Object.defineProperty(navigator, "clipboard", {
    value: { writeText: clipboard },
    configurable: true,
  });
});

afterEach(() => vi.unstubAllGlobals());

describe("runAutofill", () => {
  it("without a passkey copies the password and shows the one-time code", async () => {
    const r = await runAutofill(cred, () => 59_000);
    expect(clipboard).toHaveBeenCalledWith("hunter2-secret");
    expect(r).toEqual({
      copied: true,
      notice: "Autofill (alice) — Password copied • 2FA: 287082 (1s)",
      durationMs: 5000,
    });
  });

  it("with a bound passkey, a cancelled verification copies nothing", async () => {
    localStorage.setItem(PASSKEY_ID_KEY, "AQID");
    stubCredentials(async () => {
      throw new DOMException("The operation was cancelled", "NotAllowedError");
    });
    const r = await runAutofill(cred);
    expect(clipboard).not.toHaveBeenCalled();
    expect(r).toEqual({ copied: false, notice: PASSKEY_TEXT.verifyCancelled, durationMs: 3000 });
  });

  it("with a bound passkey, a verified user gets the password", async () => {
    localStorage.setItem(PASSKEY_ID_KEY, "AQID");
    stubCredentials(async () => ({ id: "x" }));
    const r = await runAutofill({ ...cred, totpSecret: undefined });
    expect(clipboard).toHaveBeenCalledWith("hunter2-secret");
    expect(r.notice).toBe("Autofill (alice) — Password copied");
    expect(r.notice).not.toContain("hunter2");
  });
});
