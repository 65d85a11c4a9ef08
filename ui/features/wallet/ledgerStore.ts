// The running attention ledger: loaded from local storage, ticked every 5 seconds while the
// browser page is mounted and visible, stored after every tick, reset by the session wipe.
import {
  LEDGER_STORAGE_KEY,
  LEDGER_TICK_MS,
  emptyLedger,
  ledgerTick,
  mergeLedger,
  type AttentionLedger,
} from "./ledger";

type Listener = () => void;

export interface LedgerEnvironment {
  storage: Pick<Storage, "getItem" | "setItem" | "removeItem"> | null;
  isHidden: () => boolean;
  activeUrl: () => string;
}

export class LedgerStore {
  private ledger: AttentionLedger;
  private readonly listeners = new Set<Listener>();
  private timer: ReturnType<typeof setInterval> | null = null;

  constructor(private readonly env: LedgerEnvironment) {
    this.ledger = mergeLedger(this.read());
  }

  private read(): unknown {
    try {
      const raw = this.env.storage?.getItem(LEDGER_STORAGE_KEY);
      return raw ? JSON.parse(raw) : null;
    } catch {
      return null;
    }
  }

  private write(): void {
    try {
      this.env.storage?.setItem(LEDGER_STORAGE_KEY, JSON.stringify(this.ledger));
    } catch {
      // the ledger goes on in memory
    }
  }

  subscribe = (l: Listener): (() => void) => {
    this.listeners.add(l);
    return () => this.listeners.delete(l);
  };

  getSnapshot = (): AttentionLedger => this.ledger;

  private emit(): void {
    for (const l of this.listeners) l();
  }

  /** One tick; skipped while the document is hidden. */
  tick(): void {
    if (this.env.isHidden()) return;
    this.ledger = ledgerTick(this.ledger, this.env.activeUrl());
    this.write();
    this.emit();
  }

  start(): void {
    if (this.timer === null) this.timer = setInterval(() => this.tick(), LEDGER_TICK_MS);
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  /** The wipe and duress flows: the stored ledger is removed and the running one reset. */
  reset(): void {
    try {
      this.env.storage?.removeItem(LEDGER_STORAGE_KEY);
    } catch {
      // nothing stored to remove
    }
    this.ledger = emptyLedger();
    this.emit();
  }
}
