// A small page-wide toast queue; the frame's Toaster draws it.

export type ToastVariant = "default" | "success" | "error";

export interface Toast {
  id: number;
  title: string;
  description?: string;
  variant: ToastVariant;
}

type Listener = (toasts: readonly Toast[]) => void;

let toasts: readonly Toast[] = [];
let nextId = 1;
const listeners = new Set<Listener>();
const DISPLAY_MS = 4000;

function emit() {
  for (const l of listeners) l(toasts);
}

export function dismissToast(id: number): void {
  toasts = toasts.filter((t) => t.id !== id);
  emit();
}

export function toast(
  title: string,
  options: { description?: string; variant?: ToastVariant; durationMs?: number } = {},
): number {
  const id = nextId++;
  toasts = [
    ...toasts,
    { id, title, description: options.description, variant: options.variant ?? "default" },
  ];
  emit();
  setTimeout(() => dismissToast(id), options.durationMs ?? DISPLAY_MS);
  return id;
}

export function subscribeToasts(listener: Listener): () => void {
  listeners.add(listener);
  listener(toasts);
  return () => {
    listeners.delete(listener);
  };
}
