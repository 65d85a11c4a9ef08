// Work that must not sit between a change and the frame that shows it.

type IdleWindow = Window & {
  requestIdleCallback?: (fn: () => void, options?: { timeout: number }) => number;
};

/**
 * Runs `fn` once the page is idle: after the work already queued and the frames it causes,
 * and at the latest `timeout` ms from now. Engines without idle callbacks run it after the
 * next painted frame instead, or after `timeout` ms when no frame comes (a hidden page).
 */
export function whenIdle(fn: () => void, timeout: number): void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    fn();
  };
  const w = window as IdleWindow;
  if (typeof w.requestIdleCallback === "function") {
    w.requestIdleCallback(once, { timeout });
    return;
  }
  window.requestAnimationFrame(() => window.setTimeout(once, 0));
  window.setTimeout(once, timeout);
}

type TaskScheduler = {
  postTask?: (fn: () => void, options?: { priority?: string }) => Promise<unknown>;
};

// A task after the work already queued: at background priority where the engine has task
// priorities (input and rendering go first), else a plain message task.
function postLowTask(fn: () => void): void {
  const scheduler = (globalThis as { scheduler?: TaskScheduler }).scheduler;
  if (typeof scheduler?.postTask === "function") {
    void scheduler.postTask(fn, { priority: "background" }).catch(() => {});
    return;
  }
  const channel = new MessageChannel();
  channel.port1.onmessage = () => fn();
  channel.port2.postMessage(null);
}

/**
 * Runs `fn` after the next frame is painted (a low-priority task queued from that frame), or
 * after `fallback` ms when no frame comes (a hidden page or a test environment without frames).
 */
export function afterPaint(fn: () => void, fallback = 100): void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    fn();
  };
  if (typeof window === "undefined" || typeof window.requestAnimationFrame !== "function") {
    setTimeout(once, 0);
    return;
  }
  window.requestAnimationFrame(() => postLowTask(once));
  window.setTimeout(once, fallback);
}
