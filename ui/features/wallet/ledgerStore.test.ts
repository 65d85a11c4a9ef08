import { afterEach, describe, expect, it, vi } from "vitest";
import { LEDGER_STORAGE_KEY } from "./ledger";
import { LedgerStore } from "./ledgerStore";

function memoryStorage() {
  const data = new Map<string, string>();
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  };
}

afterEach(() => vi.useRealTimers());

describe("LedgerStore", () => {
  it("ticks every 5 s while visible, not while hidden, and stores each tick", () => {
    vi.useFakeTimers();
    const storage = memoryStorage();
    let hidden = false;
    const store = new LedgerStore({
      storage,
      isHidden: () => hidden,
      activeUrl: () => "https://a.example/x",
    });
    store.start();
    vi.advanceTimersByTime(60_000);
    expect(store.getSnapshot().verifiedAttentionSeconds).toBe(60);
    hidden = true;
    vi.advanceTimersByTime(60_000);
    expect(store.getSnapshot().verifiedAttentionSeconds).toBe(60);
    store.stop();
    expect(JSON.parse(storage.data.get(LEDGER_STORAGE_KEY)!).verifiedAttentionSeconds).toBe(60);
  });

  it("merges a stored ledger on load, survives a broken one, and resets on wipe", () => {
    const storage = memoryStorage();
    storage.setItem(LEDGER_STORAGE_KEY, JSON.stringify({ verifiedAttentionSeconds: 40 }));
    const store = new LedgerStore({ storage, isHidden: () => false, activeUrl: () => "" });
    expect(store.getSnapshot().verifiedAttentionSeconds).toBe(40);
    store.reset();
    expect(storage.data.has(LEDGER_STORAGE_KEY)).toBe(false);
    expect(store.getSnapshot().verifiedAttentionSeconds).toBe(0);
    storage.setItem(LEDGER_STORAGE_KEY, "{not json");
    expect(
      new LedgerStore({ storage, isHidden: () => false, activeUrl: () => "" }).getSnapshot()
        .grossClearedEur,
    ).toBe(0);
  });
});
