// The pinned secret arena.
import { nativeOrNull } from "./call";
import type { ArenaStatus } from "./types";

export function lockSecretInRam(key: string, value: string): Promise<ArenaStatus | null> {
  return nativeOrNull<ArenaStatus>("lock_secret_in_ram", { key, value });
}

export function getArenaStatus(): Promise<ArenaStatus | null> {
  return nativeOrNull<ArenaStatus>("get_volatile_arena_status");
}

export async function zeroizeArena(): Promise<void> {
  await nativeOrNull("zeroize_volatile_arena");
}
