// The user's detected mood, sent along with searches and predictions.
import { createContext, useContext, useMemo, useState, type ReactNode } from "react";

export interface EmotionValue {
  /** A label such as "happy", "sad", "neutral" or "angry"; empty while none is known. */
  emotion: string;
  setEmotion: (emotion: string) => void;
}

const EmotionContext = createContext<EmotionValue | null>(null);

export function EmotionProvider({ children }: { children: ReactNode }) {
  const [emotion, setEmotion] = useState("");
  const value = useMemo(() => ({ emotion, setEmotion }), [emotion]);
  return <EmotionContext.Provider value={value}>{children}</EmotionContext.Provider>;
}

export function useEmotion(): EmotionValue {
  const ctx = useContext(EmotionContext);
  if (!ctx) throw new Error("useEmotion must be used within an EmotionProvider");
  return ctx;
}
