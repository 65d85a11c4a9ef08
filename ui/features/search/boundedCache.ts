// A cache that keeps the most recently used entries up to a fixed count, each for at most a
// fixed age when one is given. The search page lives for a whole day of searching; its caches
// must not grow with every query typed.

export interface BoundedCacheOptions {
  /** Most entries kept; the least recently used one goes first. */
  limit: number;
  /** An entry older than this (from when it was stored) is never answered. */
  maxAgeMs?: number;
  now?: () => number;
}

export interface BoundedCache<K, V> {
  /** The entry, now the most recently used; undefined when absent or too old. */
  get: (key: K) => V | undefined;
  set: (key: K, value: V) => void;
  delete: (key: K) => void;
  clear: () => void;
  readonly size: number;
}

export function createBoundedCache<K, V>(options: BoundedCacheOptions): BoundedCache<K, V> {
  const limit = Math.max(1, Math.floor(options.limit));
  const now = options.now ?? Date.now;
  // A Map iterates in insertion order: the first key is the least recently used.
  const entries = new Map<K, { value: V; at: number }>();

  return {
    get(key) {
      const e = entries.get(key);
      if (!e) return undefined;
      entries.delete(key);
      if (options.maxAgeMs !== undefined && now() - e.at >= options.maxAgeMs) return undefined;
      entries.set(key, e);
      return e.value;
    },
    set(key, value) {
      entries.delete(key);
      entries.set(key, { value, at: now() });
      while (entries.size > limit) {
        const oldest = entries.keys().next();
        if (oldest.done) break;
        entries.delete(oldest.value);
      }
    },
    delete(key) {
      entries.delete(key);
    },
    clear() {
      entries.clear();
    },
    get size() {
      return entries.size;
    },
  };
}
