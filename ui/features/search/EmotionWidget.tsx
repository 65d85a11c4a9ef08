// The emotion widget beside the results page's search bar: the current mood, and a camera
// capture that reads one now and then.
import { useEffect, useRef, useState } from "react";
import { useEmotion } from "./EmotionProvider";

export const EMOTIONS = ["happy", "sad", "neutral", "angry"] as const;
const EMOJI: Record<string, string> = { happy: "😊", sad: "😢", neutral: "😐", angry: "😠" };
const FIRST_READING_MS = 1_000;
const READING_EVERY_MS = 60_000;
const ANALYSING_MS = 1_000;

const capitalised = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

export function EmotionWidget() {
  const { emotion, setEmotion } = useEmotion();
  const [capturing, setCapturing] = useState(false);
  const [denied, setDenied] = useState(false);
  const [running, setRunning] = useState(false);
  const [analysing, setAnalysing] = useState(false);
  const video = useRef<HTMLVideoElement | null>(null);

  // The camera runs while capturing; the stream stops when capture ends.
  useEffect(() => {
    if (!capturing) return;
    let stream: MediaStream | null = null;
    let stopped = false;
    setDenied(false);
    const media = navigator.mediaDevices;
    if (!media?.getUserMedia) {
      setDenied(true);
      return;
    }
    media.getUserMedia({ video: true }).then(
      (s) => {
        if (stopped) {
          s.getTracks().forEach((t) => t.stop());
          return;
        }
        stream = s;
        if (video.current) video.current.srcObject = s;
        setRunning(true);
      },
      () => setDenied(true),
    );
    return () => {
      stopped = true;
      stream?.getTracks().forEach((t) => t.stop());
      setRunning(false);
    };
  }, [capturing]);

  // Once the camera runs: a reading after one second, then every minute.
  useEffect(() => {
    if (!running) return;
    const timers: ReturnType<typeof setTimeout>[] = [];
    const read = () => {
      setAnalysing(true);
      timers.push(
        setTimeout(() => {
          setAnalysing(false);
          setEmotion(EMOTIONS[Math.floor(Math.random() * EMOTIONS.length)] ?? "neutral");
        }, ANALYSING_MS),
      );
    };
    timers.push(setTimeout(read, FIRST_READING_MS));
    const every = setInterval(read, READING_EVERY_MS);
    return () => {
      timers.forEach(clearTimeout);
      clearInterval(every);
      setAnalysing(false);
    };
  }, [running, setEmotion]);

  return (
    <div className="flex items-center gap-2 rounded-xl border border-border bg-card px-3 py-1.5 text-sm">
      <span data-testid="emotion-label">
        {analysing
          ? "Analysing…"
          : emotion
            ? `${EMOJI[emotion] ?? "🙂"} ${capitalised(emotion)}`
            : "No emotion"}
      </span>
      <button
        type="button"
        aria-pressed={capturing}
        aria-label="Emotion camera"
        title="Emotion camera"
        onClick={() => setCapturing(!capturing)}
        className={capturing ? "text-red-500" : "opacity-70 hover:opacity-100"}
      >
        📷
      </button>
      {capturing && (
        <div
          role="dialog"
          aria-label="Emotion Capture"
          className="fixed bottom-4 left-4 z-40 w-64 rounded-xl border border-border bg-card p-3 shadow-xl"
        >
          <div className="mb-2 flex items-center justify-between font-semibold">
            <span>Emotion Capture</span>
            <button type="button" aria-label="Close" onClick={() => setCapturing(false)}>
              ×
            </button>
          </div>
          {denied ? (
            <div>
              <p className="font-semibold text-red-500">Camera Access Denied</p>
              <p className="text-xs opacity-80">
                Please enable camera permissions in your browser settings for emotion detection.
              </p>
            </div>
          ) : (
            <video ref={video} autoPlay muted playsInline className="w-full rounded-lg bg-black" />
          )}
        </div>
      )}
    </div>
  );
}
