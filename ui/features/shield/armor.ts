// The Quantum Armor countdown: one clock for the page, running while the browser shell is
// mounted, whether or not the shield dialog is open.

export interface ArmorState {
  /** Seconds until the next shuffle. */
  countdown: number;
  rotations: number;
}

export const INITIAL_ARMOR: ArmorState = { countdown: 24, rotations: 1482 };

/** One second: count down; on reaching 1, restart at 30 and count a rotation. */
export function armorTick(s: ArmorState): ArmorState {
  return s.countdown <= 1
    ? { countdown: 30, rotations: s.rotations + 1 }
    : { countdown: s.countdown - 1, rotations: s.rotations };
}

type Listener = () => void;
let state = INITIAL_ARMOR;
let timer: ReturnType<typeof setInterval> | null = null;
const listeners = new Set<Listener>();

export function getArmorState(): ArmorState {
  return state;
}

export function subscribeArmor(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Starts the clock once; returns the function that stops it. */
export function startArmorClock(): () => void {
  if (!timer) {
    timer = setInterval(() => {
      state = armorTick(state);
      for (const l of listeners) l();
    }, 1000);
  }
  return () => {
    if (timer) clearInterval(timer);
    timer = null;
  };
}
