// The search bar: typed text with predictive suggestions, a spelling hint, the instant answer,
// and dictation through the webview's speech recognition.
import { useEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { fetchPredictions } from "../../bridge/commands";
import type { PredictiveSuggestions } from "../../bridge/types";
import { toast } from "../../lib/toast";
import { autocorrectQuery } from "./autocorrect";
import { useEmotion } from "./EmotionProvider";

export const PREDICT_DELAY_MS = 300;
export const CLOSE_DELAY_MS = 150;

interface RecognitionResult {
  isFinal: boolean;
  0: { transcript: string };
}
interface Recognition {
  lang: string;
  interimResults: boolean;
  continuous: boolean;
  onresult: ((e: { resultIndex: number; results: ArrayLike<RecognitionResult> }) => void) | null;
  onerror: ((e: { error: string }) => void) | null;
  onend: (() => void) | null;
  start: () => void;
  stop: () => void;
}
type RecognitionCtor = new () => Recognition;

function recognitionCtor(): RecognitionCtor | null {
  const w = window as unknown as {
    SpeechRecognition?: RecognitionCtor;
    webkitSpeechRecognition?: RecognitionCtor;
  };
  return w.SpeechRecognition ?? w.webkitSpeechRecognition ?? null;
}

/** The title and text shown for a speech-recognition error code, or null to stay quiet. */
export function voiceErrorMessage(code: string): [string, string] | null {
  if (code === "no-speech" || code === "aborted") return null;
  if (code === "not-allowed" || code === "service-not-allowed") {
    return ["Permission Denied", "Microphone access is required for voice search."];
  }
  return ["Voice Search Error", "An error occurred: " + code];
}

export function SearchBar({
  initial = "",
  disabled = false,
  onSearch,
  autoFocus = false,
}: {
  initial?: string;
  disabled?: boolean;
  onSearch: (query: string) => void;
  autoFocus?: boolean;
}) {
  const { emotion } = useEmotion();
  // What the user typed over the given text; a new given text replaces it (no extra render).
  const [edit, setEdit] = useState<{ over: string; text: string } | null>(null);
  const text = edit && edit.over === initial ? edit.text : initial;
  const initialNow = useRef(initial);
  initialNow.current = initial;
  const setText = (t: string) => setEdit({ over: initialNow.current, text: t });
  const [open, setOpen] = useState(false);
  // The last answer, with the text and mood it was asked for.
  const [predicted, setPredicted] = useState<{
    key: string;
    value: PredictiveSuggestions;
  } | null>(null);
  const [listening, setListening] = useState(false);
  const request = useRef(0);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const recognition = useRef<Recognition | null>(null);

  const q = text.trim();
  const long = q.length > 2;
  const showPanel = open && long;
  const key = q + "\n" + emotion;
  const predictions = predicted?.key === key ? predicted.value : null;
  const waiting = showPanel && !predictions;

  // Predictions 300 ms after the last keystroke, for texts longer than two characters, while the
  // panel is open (typing or focus opens it): a bar that only shows the query of a search it ran
  // asks for nothing.
  useEffect(() => {
    if (!showPanel || predictions) return;
    const mine = ++request.current;
    const timer = setTimeout(() => {
      void fetchPredictions(q, emotion).then((p) => {
        if (mine === request.current) setPredicted({ key, value: p });
      });
    }, PREDICT_DELAY_MS);
    return () => clearTimeout(timer);
    // The answer's own arrival must not start another request.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [showPanel, key]);

  useEffect(
    () => () => {
      clearTimeout(closeTimer.current);
      recognition.current?.stop();
    },
    [],
  );

  // The spelling hint is only drawn inside the open panel.
  const correction = useMemo(() => (showPanel ? autocorrectQuery(q) : null), [showPanel, q]);

  function run(q: string) {
    const query = q.trim();
    if (!query) return;
    setText(query);
    setOpen(false);
    onSearch(query);
  }

  function submit(e: FormEvent) {
    e.preventDefault();
    run(text);
  }

  function startVoice() {
    const Ctor = recognitionCtor();
    if (!Ctor) {
      toast("Not Supported", {
        description: "Voice search is not supported on this browser.",
        variant: "error",
      });
      return;
    }
    if (listening) {
      recognition.current?.stop();
      return;
    }
    const r = new Ctor();
    r.lang = "en-US";
    r.interimResults = true;
    r.continuous = false;
    r.onresult = (e) => {
      let transcript = "";
      let final = false;
      for (let i = e.resultIndex; i < e.results.length; i++) {
        const result = e.results[i];
        if (!result) continue;
        transcript += result[0].transcript;
        if (result.isFinal) final = true;
      }
      setText(transcript);
      if (final) {
        setListening(false);
        run(transcript);
      }
    };
    r.onerror = (e) => {
      setListening(false);
      const message = voiceErrorMessage(e.error);
      if (message) toast(message[0], { description: message[1], variant: "error" });
    };
    r.onend = () => setListening(false);
    try {
      r.start();
      recognition.current = r;
      setListening(true);
    } catch {
      toast("Could not start listening", {
        description: "Please check your browser permissions and try again.",
        variant: "error",
      });
    }
  }

  return (
    <form role="search" onSubmit={submit} className="relative w-full max-w-2xl">
      <div className="flex items-center gap-2 rounded-2xl border border-border bg-card px-4 py-2 shadow-sm focus-within:ring-2 focus-within:ring-primary/50">
        <span aria-hidden="true" className="opacity-60">
          ⌕
        </span>
        <input
          type="search"
          aria-label="Search"
          data-testid="search-input"
          className="min-w-0 flex-1 bg-transparent py-1 text-base outline-none"
          placeholder={
            listening
              ? "Listening..."
              : "Search any word, question, stock ticker, math, or website..."
          }
          value={text}
          disabled={disabled}
          autoFocus={autoFocus}
          autoComplete="off"
          onChange={(e) => {
            setText(e.target.value);
            setOpen(true);
          }}
          onFocus={() => {
            clearTimeout(closeTimer.current);
            setOpen(true);
          }}
          onBlur={() => {
            closeTimer.current = setTimeout(() => setOpen(false), CLOSE_DELAY_MS);
          }}
        />
        <button
          type="button"
          aria-label={listening ? "Stop voice search" : "Voice search"}
          title="Voice search"
          onClick={startVoice}
          className={`rounded-full px-2 py-1 text-sm ${listening ? "bg-red-500/20 text-red-500" : "opacity-70 hover:opacity-100"}`}
        >
          🎙
        </button>
        <button
          type="submit"
          disabled={disabled}
          className="rounded-xl bg-primary px-3 py-1 text-sm font-semibold text-white disabled:opacity-50"
        >
          Search
        </button>
      </div>
      {showPanel && (
        <div
          data-testid="suggestions"
          className="absolute left-0 right-0 top-full z-30 mt-1 rounded-xl border border-border bg-card p-2 text-sm shadow-lg"
          onMouseDown={(e) => e.preventDefault()}
        >
          {correction?.hasCorrection && (
            <div className="flex items-center justify-between gap-2 px-2 py-1">
              <span>{"Did you mean: " + correction.suggestedQuery + "?"}</span>
              <button
                type="button"
                className="rounded-lg bg-primary/15 px-2 py-0.5 text-primary"
                onClick={() => run(correction.suggestedQuery)}
              >
                {"Search " + correction.suggestedQuery}
              </button>
            </div>
          )}
          {waiting && !correction?.hasCorrection && (
            <p className="px-2 py-1 opacity-60">Thinking...</p>
          )}
          {!waiting && predictions?.instantAnswer && (
            <div className="m-1 rounded-lg bg-emerald-500/10 px-2 py-1">
              <p className="text-xs font-semibold uppercase text-emerald-600">Instant Answer</p>
              <p>{predictions.instantAnswer}</p>
            </div>
          )}
          {!waiting &&
            predictions?.suggestions.map((s, i) => (
              <button
                key={i + s}
                type="button"
                className="block w-full rounded-lg px-2 py-1 text-left hover:bg-primary/10"
                onClick={() => run(s)}
              >
                {s}
              </button>
            ))}
        </div>
      )}
    </form>
  );
}
