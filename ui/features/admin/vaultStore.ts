// The admin page's state and its conversation with the cloud administration service. The
// passkey is only ever sent to the service; the page keeps nothing but the session token the
// service hands back (session storage, until the vault is locked or the window closes).
import { readSafetyEvents, readVaultAnswer, type Dossier, type SafetyEvent } from "./model";

export const OWNER_TOKEN_KEY = "__tovren_owner_token_mem";
export const REJECTED = "Owner clearance rejected.";
export const UNREACHABLE = "Unable to reach Vault cryptographic service.";
/** A request that has not answered by then counts as failed. */
export const ADMIN_TIMEOUT_MS = 12_000;

export type VaultPhase = "verifying" | "locked" | "open";

export interface VaultState {
  phase: VaultPhase;
  dossier: Dossier | null;
  events: SafetyEvent[];
  submitting: boolean;
  error: string | null;
}

export interface VaultDeps {
  origin: string;
  fetch: typeof fetch;
  storage: Pick<Storage, "getItem" | "setItem" | "removeItem">;
  timeoutMs?: number;
}

export class VaultStore {
  private state: VaultState = {
    phase: "verifying",
    dossier: null,
    events: [],
    submitting: false,
    error: null,
  };
  private readonly listeners = new Set<() => void>();
  private logLoaded = false;

  constructor(private readonly deps: VaultDeps) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): VaultState => this.state;

  private set(patch: Partial<VaultState>): void {
    this.state = { ...this.state, ...patch };
    for (const l of this.listeners) l();
  }

  private async request(
    method: "GET" | "POST" | "DELETE",
    path: string,
    body?: unknown,
  ): Promise<{ ok: boolean; body: unknown }> {
    const headers: Record<string, string> = {};
    const token = this.deps.storage.getItem(OWNER_TOKEN_KEY);
    if (token) headers.Authorization = `Bearer ${token}`;
    if (body !== undefined) headers["Content-Type"] = "application/json";
    const response = await this.deps.fetch(this.deps.origin + path, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      credentials: "include",
      cache: method === "GET" ? "no-store" : undefined,
      signal: AbortSignal.timeout(this.deps.timeoutMs ?? ADMIN_TIMEOUT_MS),
    });
    let parsed: unknown;
    try {
      parsed = await response.json();
    } catch {
      parsed = null;
    }
    return { ok: response.ok, body: parsed };
  }

  /** On load: a stored token the service still accepts opens the vault at once. */
  async verify(): Promise<void> {
    try {
      const answer = await this.request("GET", "/api/admin/vault");
      const vault = readVaultAnswer(answer.body);
      if (answer.ok && vault.authenticated && vault.dossier) {
        this.open(vault.dossier);
        return;
      }
    } catch {
      // an unreachable service leaves the vault locked, silently
    }
    this.set({ phase: "locked" });
  }

  /** Sends the passkey; returns false when there was nothing to send. */
  async submit(passkey: string): Promise<boolean> {
    const trimmed = passkey.trim();
    if (!trimmed || this.state.submitting) return false;
    this.set({ submitting: true, error: null });
    try {
      const answer = await this.request("POST", "/api/admin/vault", { passkey: trimmed });
      const vault = readVaultAnswer(answer.body);
      if (!answer.ok || !vault.authenticated) {
        this.set({ submitting: false, error: vault.error ?? REJECTED });
        return true;
      }
      if (vault.sessionToken) this.deps.storage.setItem(OWNER_TOKEN_KEY, vault.sessionToken);
      this.set({ submitting: false });
      this.open(vault.dossier ?? readVaultAnswer({ dossier: {} }).dossier!);
    } catch {
      this.set({ submitting: false, error: UNREACHABLE });
    }
    return true;
  }

  private open(dossier: Dossier): void {
    this.set({ phase: "open", dossier, error: null });
    if (!this.logLoaded) {
      this.logLoaded = true;
      void this.refreshLog();
    }
  }

  async refreshLog(): Promise<void> {
    try {
      const answer = await this.request("GET", "/api/admin/kids-events");
      const events = answer.ok ? readSafetyEvents(answer.body) : null;
      if (events && this.state.phase === "open") this.set({ events });
    } catch {
      // the log keeps what it had
    }
  }

  async clearLog(): Promise<void> {
    try {
      const answer = await this.request("DELETE", "/api/admin/kids-events");
      if (answer.ok) this.set({ events: [] });
    } catch {
      // the log keeps what it had
    }
  }

  async lock(): Promise<void> {
    const hadToken = this.deps.storage.getItem(OWNER_TOKEN_KEY);
    this.deps.storage.removeItem(OWNER_TOKEN_KEY);
    this.logLoaded = false;
    this.set({ phase: "locked", dossier: null, events: [], error: null });
    try {
      // The service ends the session it knows by its cookie or by the token just removed.
      await this.deps.fetch(this.deps.origin + "/api/admin/vault", {
        method: "DELETE",
        headers: hadToken ? { Authorization: `Bearer ${hadToken}` } : {},
        credentials: "include",
        signal: AbortSignal.timeout(this.deps.timeoutMs ?? ADMIN_TIMEOUT_MS),
      });
    } catch {
      // locking never waits for the service
    }
  }
}
