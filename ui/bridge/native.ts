// The single way the pages reach the native core.

type InvokeFn = (command: string, args: Record<string, unknown>) => Promise<unknown>;

interface ShellBridge {
  invoke?: InvokeFn;
}

declare global {
  interface Window {
    __TOVREN__?: ShellBridge;
  }
}

function shellInvoke(): InvokeFn | undefined {
  const bridge = typeof window === "undefined" ? undefined : window.__TOVREN__;
  return typeof bridge?.invoke === "function" ? bridge.invoke : undefined;
}

/** True when the page runs inside the desktop shell with its bridge present. */
export function isNativeShell(): boolean {
  return shellInvoke() !== undefined;
}

/** Calls a native command; rejects with the native error text. */
export function invokeNative<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const invoke = shellInvoke();
  if (!invoke) {
    return Promise.reject(new Error("The native bridge is unavailable outside the desktop shell."));
  }
  return invoke(command, args) as Promise<T>;
}
