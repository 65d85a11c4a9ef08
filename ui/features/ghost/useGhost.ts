// The ghost view's state: which screen shows, the document, the threat brief in flight, speech
// and the copied-link notice. Answers for an address the view has left are dropped.
import { useCallback, useEffect, useReducer, useRef } from "react";
import { cloudOrigin, speakText } from "../../bridge";
import { isolateInGhost } from "./isolate";
import { ghostLink, readAloudText } from "./model";
import type { GhostIsolation, IsolatedDocument } from "./types";

export const NO_DOCUMENT = "Destination could not be reconstructed in Air-Gap container.";
export const SERVICE_UNREACHABLE = "Air-Gap Ghost service unreachable.";
export const COPIED_MS = 2500;

export type GhostScreen =
  | { kind: "loading" }
  | { kind: "failed"; error: string }
  | { kind: "document"; doc: IsolatedDocument };

interface State {
  screen: GhostScreen;
  briefing: boolean;
  speaking: boolean;
  copied: boolean;
}

type Action =
  | { type: "load" }
  | { type: "answer"; result: GhostIsolation | null }
  | { type: "brief"; running: boolean; doc?: IsolatedDocument }
  | { type: "speaking"; on: boolean }
  | { type: "copied"; on: boolean };

/** The screen an isolation answer leads to (null: the call itself threw). */
export function screenFor(result: GhostIsolation | null): GhostScreen {
  if (result === null) return { kind: "failed", error: SERVICE_UNREACHABLE };
  if (!result.ok) return { kind: "failed", error: result.error || NO_DOCUMENT };
  if (!result.isolated) return { kind: "failed", error: NO_DOCUMENT };
  return { kind: "document", doc: result.isolated };
}

function reduce(state: State, action: Action): State {
  switch (action.type) {
    case "load":
      return { ...state, screen: { kind: "loading" }, briefing: false, speaking: false };
    case "answer":
      return { ...state, screen: screenFor(action.result) };
    case "brief":
      return {
        ...state,
        briefing: action.running,
        screen: action.doc ? { kind: "document", doc: action.doc } : state.screen,
      };
    case "speaking":
      return { ...state, speaking: action.on };
    case "copied":
      return { ...state, copied: action.on };
  }
}

function stopSpeech(): void {
  if (typeof window !== "undefined") window.speechSynthesis?.cancel();
}

/** Copies text to the clipboard; false when the page may not. */
export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    // Older engines, or no permission: the selection route.
    const area = document.createElement("textarea");
    area.value = text;
    area.setAttribute("readonly", "");
    area.style.position = "fixed";
    area.style.opacity = "0";
    document.body.appendChild(area);
    area.select();
    try {
      return document.execCommand("copy");
    } catch {
      return false;
    } finally {
      area.remove();
    }
  }
}

async function isolate(url: string, aiAudit: boolean): Promise<GhostIsolation | null> {
  try {
    return await isolateInGhost(url, aiAudit);
  } catch {
    return null;
  }
}

export function useGhost(url: string) {
  const [state, dispatch] = useReducer(reduce, {
    screen: { kind: "loading" },
    briefing: false,
    speaking: false,
    copied: false,
  });
  const [attempt, retry] = useReducer((n: number) => n + 1, 0);
  // The address whose answers still count.
  const current = useRef(url);

  useEffect(() => {
    current.current = url;
    stopSpeech();
    dispatch({ type: "load" });
    let live = true;
    void isolate(url, false).then((result) => {
      if (live) dispatch({ type: "answer", result });
    });
    return () => {
      live = false;
    };
  }, [url, attempt]);

  const threatBrief = useCallback(() => {
    const asked = url;
    dispatch({ type: "brief", running: true });
    void isolate(asked, true).then((result) => {
      if (current.current !== asked) return;
      const doc = result?.ok && result.isolated ? result.isolated : undefined;
      dispatch({ type: "brief", running: false, doc });
    });
  }, [url]);

  // Speech: on while the system voice speaks what we gave it.
  useEffect(() => {
    if (!state.speaking) return;
    const timer = setInterval(() => {
      if (!window.speechSynthesis?.speaking) dispatch({ type: "speaking", on: false });
    }, 400);
    return () => clearInterval(timer);
  }, [state.speaking]);
  useEffect(() => stopSpeech, []);

  const readAloud = useCallback((doc: IsolatedDocument) => {
    const spoken = speakText(readAloudText(doc));
    if (spoken.spokenViaSystemTts) dispatch({ type: "speaking", on: true });
  }, []);
  const stopAudio = useCallback(() => {
    stopSpeech();
    dispatch({ type: "speaking", on: false });
  }, []);

  // The copied notice.
  useEffect(() => {
    if (!state.copied) return;
    const timer = setTimeout(() => dispatch({ type: "copied", on: false }), COPIED_MS);
    return () => clearTimeout(timer);
  }, [state.copied]);

  const share = useCallback((doc: IsolatedDocument) => {
    void copyText(ghostLink(window.location, cloudOrigin, doc.finalUrl)).then((ok) => {
      if (ok) dispatch({ type: "copied", on: true });
    });
  }, []);

  return { ...state, retry, threatBrief, readAloud, stopAudio, share };
}
