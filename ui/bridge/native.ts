// The single way the pages reach the native core.

type InvokeFn = (command: string, args: Record<string, unknown>) => Promise<unknown>;
/** Subscribes to one native event; returns the function that ends the subscription. */
export type OnFn = (name: string, handler: (data: unknown) => void) => () => void;

interface ShellBridge {
  invoke?: InvokeFn;
  on?: OnFn;
}

declare global {
  interface Window {
    __TOVREN__?: ShellBridge;
  }
}

/** Text of the rejection when the page runs outside the desktop shell. */
export const BRIDGE_UNAVAILABLE = "The native bridge is unavailable outside the desktop shell.";

// The shell defines one frozen object at document start, in the main window only. It serves
// both as the public script API and as the internal bridge: there is nothing else to look for.
function shellInvoke(): InvokeFn | undefined {
  const bridge = typeof window === "undefined" ? undefined : window.__TOVREN__;
  return typeof bridge?.invoke === "function" ? bridge.invoke : undefined;
}

/** The shell's event subscription, when the page runs inside the desktop shell. */
export function shellOn(): OnFn | undefined {
  const bridge = typeof window === "undefined" ? undefined : window.__TOVREN__;
  return typeof bridge?.on === "function" ? bridge.on : undefined;
}

/** True when the page runs inside the desktop shell with its bridge present. */
export function isNativeShell(): boolean {
  return shellInvoke() !== undefined;
}

/**
 * Calls a native command. Resolves with the command's JSON value; rejects with the native
 * error text (the shell rejects with the text itself), or with an Error when there is no shell.
 */
export function invokeNative<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const invoke = shellInvoke();
  if (!invoke) {
    return Promise.reject(new Error(BRIDGE_UNAVAILABLE));
  }
  try {
    return Promise.resolve(invoke(command, args)) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

/** The text of a rejection, whether the shell gave a string or something threw an Error. */
export function errorText(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  if (e && typeof e === "object" && typeof (e as { message?: unknown }).message === "string") {
    return (e as { message: string }).message;
  }
  return "";
}
