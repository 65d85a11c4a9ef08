// The focus dock's pure parts: the 25-minute timer and the live channels.

export const FOCUS_SECONDS = 1500;

export interface TimerState {
  remaining: number;
  running: boolean;
}

export type TimerAction = "toggle" | "reset" | "tick";

export function initialTimer(): TimerState {
  return { remaining: FOCUS_SECONDS, running: false };
}

/** One step of the timer: it counts down while running and stops at 0:00, never below. */
export function timerReducer(state: TimerState, action: TimerAction): TimerState {
  switch (action) {
    case "toggle":
      return state.remaining > 0 ? { ...state, running: !state.running } : state;
    case "reset":
      return initialTimer();
    case "tick": {
      if (!state.running) return state;
      const remaining = Math.max(0, state.remaining - 1);
      return { remaining, running: remaining > 0 };
    }
  }
}

export function formatTimer(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

export interface LiveChannel {
  name: string;
  url: string;
}

// Live streams through the privacy-enhanced embed host; the last one plays muted.
const live = (channel: string, muted = false) =>
  `https://www.youtube-nocookie.com/embed/live_stream?channel=${channel}&autoplay=1${muted ? "&mute=1" : ""}`;

export const LIVE_CHANNELS: readonly LiveChannel[] = [
  { name: "France 24 English", url: live("UCQfwfsi5VrQ8yKZ-UWmAEFg") },
  { name: "France 24 Français", url: live("UCCCPCZNChQdGa9EkATeye4g") },
  { name: "DW Global News", url: live("UCknLrEdhRCp1aegoMqRaCZg") },
  { name: "Al Jazeera English", url: live("UCNye-wNBqNL5ZzHSJj3l8Bg") },
  { name: "NASA ISS Earth Live", url: live("UCLA_DiR1FfKNvjuUpBHmylQ", true) },
];
