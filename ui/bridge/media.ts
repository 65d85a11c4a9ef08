// Page-only helpers that need no native side.

/** Speaks the text once with the system voice, cancelling any speech in progress. */
export function speakText(text: string): { spokenViaSystemTts?: true } {
  const synth = typeof window === "undefined" ? undefined : window.speechSynthesis;
  if (!synth || typeof SpeechSynthesisUtterance === "undefined") return {};
  synth.cancel();
  const utterance = new SpeechSynthesisUtterance(text);
  utterance.rate = 1;
  synth.speak(utterance);
  return { spokenViaSystemTts: true };
}

const IMAGE_SERVICE = "https://image.pollinations.ai/prompt/";

/** Address of a generated picture for the prompt (1024×768, no logo). */
export function generateImageUrl(prompt: string): string {
  return IMAGE_SERVICE + encodeURIComponent(prompt.trim()) + "?width=1024&height=768&nologo=true";
}
