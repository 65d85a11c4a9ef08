// The media and focus dock: a 25-minute focus timer, the synthesizer and live channels, in a
// small panel floating in a corner of the browser page.
import { useEffect, useMemo, useReducer, useState } from "react";
import { formatTimer, initialTimer, LIVE_CHANNELS, timerReducer } from "./model";
import { SOUNDS, Synthesizer, type SoundId } from "./sounds";

let sharedContext: AudioContext | null = null;
function audioContext(): AudioContext | null {
  if (typeof AudioContext === "undefined") return null;
  sharedContext ??= new AudioContext();
  void sharedContext.resume();
  return sharedContext;
}

export function MediaDock({ onClose }: { onClose: () => void }) {
  const [tab, setTab] = useState<"focus" | "tv">("focus");
  const [collapsed, setCollapsed] = useState(false);
  const [timer, dispatch] = useReducer(timerReducer, undefined, initialTimer);
  const synth = useMemo(() => new Synthesizer(audioContext), []);
  const [playing, setPlaying] = useState<SoundId | null>(null);
  const [channel, setChannel] = useState<string | null>(null);

  useEffect(() => {
    if (!timer.running) return;
    const id = setInterval(() => dispatch("tick"), 1000);
    return () => clearInterval(id);
  }, [timer.running]);

  // Closing the dock stops the sound.
  useEffect(() => () => synth.stop(), [synth]);

  return (
    <aside
      data-testid="media-dock"
      aria-label="Media and focus dock"
      className="pointer-events-auto fixed bottom-4 right-4 z-40 flex w-80 flex-col gap-2 rounded-2xl border bg-card p-3 shadow-2xl"
    >
      <header className="flex items-center gap-2">
        <div role="tablist" className="flex flex-1 gap-1 text-xs">
          <button
            role="tab"
            type="button"
            aria-selected={tab === "focus"}
            onClick={() => setTab("focus")}
            className={`rounded px-2 py-1 ${tab === "focus" ? "bg-primary font-bold text-background" : "border"}`}
          >
            ◷ Focus &amp; Timer
          </button>
          <button
            role="tab"
            type="button"
            aria-selected={tab === "tv"}
            onClick={() => setTab("tv")}
            className={`rounded px-2 py-1 ${tab === "tv" ? "bg-primary font-bold text-background" : "border"}`}
          >
            ▶ Live TV PiP
          </button>
        </div>
        <button
          type="button"
          aria-label={collapsed ? "Expand dock" : "Collapse dock"}
          onClick={() => setCollapsed((c) => !c)}
          className="rounded border px-1.5 text-xs"
        >
          {collapsed ? "▴" : "▾"}
        </button>
        <button
          type="button"
          aria-label="Close dock"
          onClick={() => {
            synth.stop();
            onClose();
          }}
          className="rounded border px-1.5 text-xs"
        >
          ✕
        </button>
      </header>
      {!collapsed && tab === "focus" && (
        <div className="flex flex-col gap-3">
          <div className="flex items-center justify-between">
            <span className="font-mono text-4xl font-black" data-testid="focus-timer">
              {formatTimer(timer.remaining)}
            </span>
            <div className="flex gap-1">
              <button
                type="button"
                onClick={() => dispatch("toggle")}
                className="rounded-lg bg-primary px-3 py-1 text-sm font-bold text-background"
              >
                {timer.running ? "Pause" : "Start"}
              </button>
              <button
                type="button"
                onClick={() => dispatch("reset")}
                className="rounded-lg border px-3 py-1 text-sm"
              >
                Reset
              </button>
            </div>
          </div>
          <div className="flex items-center justify-between text-xs font-bold">
            <span>WebAudio Neural Synthesizer</span>
            {playing && (
              <span className="rounded bg-emerald-600 px-1.5 text-white">LIVE SYNTH</span>
            )}
          </div>
          <div className="flex flex-col gap-1">
            {SOUNDS.map((s) => (
              <button
                key={s.id}
                type="button"
                aria-pressed={playing === s.id}
                onClick={() => setPlaying(synth.choose(s.id))}
                className={`rounded-lg border px-2 py-1.5 text-left text-sm ${playing === s.id ? "ring-2 ring-primary" : ""}`}
              >
                {s.label}
              </button>
            ))}
          </div>
        </div>
      )}
      {!collapsed && tab === "tv" && (
        <div className="flex flex-col gap-2">
          <div className="flex flex-wrap gap-1">
            {LIVE_CHANNELS.map((c) => (
              <button
                key={c.name}
                type="button"
                aria-pressed={channel === c.url}
                onClick={() => setChannel(c.url)}
                className={`rounded border px-2 py-0.5 text-xs ${channel === c.url ? "bg-primary text-background" : ""}`}
              >
                {c.name}
              </button>
            ))}
          </div>
          {channel && (
            <iframe
              title="Live channel"
              src={channel}
              className="aspect-video w-full rounded-lg border-0"
              allow="autoplay; encrypted-media; picture-in-picture; fullscreen"
              allowFullScreen
              referrerPolicy="no-referrer"
            />
          )}
        </div>
      )}
    </aside>
  );
}
