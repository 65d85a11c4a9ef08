import { beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendConfig } from "./cloudBackend";

const base: BackendConfig = {
  apiKey: "",
  authDomain: "tovren.example",
  projectId: "tovren",
  storageBucket: "",
  messagingSenderId: "",
  appId: "1:2:web:3",
};

beforeEach(() => vi.resetModules());

describe("cloud backend configuration", () => {
  it.each([
    ["", false],
    ["short-key", false],
    ["undefined", false],
    ["null", false],
    ["your_api_key_here", false],
    ["AIzaSyD-realistic-key-1234", true],
  ])("key %j is plausible: %s", async (apiKey, plausible) => {
    const { isPlausibleBackendConfig } = await import("./cloudBackend");
    expect(isPlausibleBackendConfig({ ...base, apiKey })).toBe(plausible);
  });

  it("initialises once per page and only with a plausible key", async () => {
    const { initCloudBackend } = await import("./cloudBackend");
    const init = vi.fn(() => ({
      app: "app",
      auth: "auth",
      db: "db",
      storage: null,
      functions: null,
    }));
    const first = initCloudBackend({ ...base, apiKey: "AIzaSyD-realistic-key-1234" }, init);
    const second = initCloudBackend({ ...base, apiKey: "AIzaSyD-realistic-key-1234" }, init);
    expect(first).toBe(second);
    expect(first.standalone).toBe(false);
    expect(init).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a placeholder key", "your_key_goes_here", () => ({}) as never],
    [
      "an initialiser that throws",
      "AIzaSyD-realistic-key-1234",
      () => {
        throw new Error("network");
      },
    ],
  ])("runs standalone with %s", async (_why, apiKey, init) => {
    const { initCloudBackend, STANDALONE } = await import("./cloudBackend");
    expect(initCloudBackend({ ...base, apiKey }, init)).toEqual(STANDALONE);
  });
});
