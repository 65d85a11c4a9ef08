// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { click, render } from "../test/render";
import { FrameErrorBoundary } from "./FrameErrorBoundary";
import { RecoveryBoundary } from "./RecoveryBoundary";

// A page that throws on every render while `broken` is set.
let broken = false;
let message = "";
function Flaky() {
  if (broken) throw new Error(message);
  return <p>page content</p>;
}

let consoleError: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

function button(container: HTMLElement, label: string) {
  return [...container.querySelectorAll("button")].find((b) => b.textContent === label);
}

describe("page recovery card", () => {
  it("replaces a failing page, logs it and re-renders it on demand", () => {
    broken = true;
    message = "tab state corrupt";
    const onReloadFailed = vi.fn();
    const view = render(
      <RecoveryBoundary onReloadFailed={onReloadFailed}>
        <Flaky />
      </RecoveryBoundary>,
    );
    const text = view.container.textContent ?? "";
    expect(text).toContain("Tovren Self-Healing Guard");
    expect(text).toContain("Isolated runtime notice");
    expect(text).toContain("tab state corrupt");
    const link = view.container.querySelector("a");
    expect(link?.textContent).toBe("Open Cloud Mode");
    expect(link?.getAttribute("href")).toBe("https://cloud.tovren.invalid/browser");
    expect(consoleError).toHaveBeenCalledWith(
      "[Tovren Error Boundary]",
      expect.any(Error),
      expect.anything(),
    );

    broken = false;
    click(button(view.container, "Reload Workspace"));
    expect(view.container.textContent).toBe("page content");
    expect(onReloadFailed).not.toHaveBeenCalled();
    view.unmount();
  });

  it("reloads the window when the re-render fails again, and has a text for a bare error", () => {
    broken = true;
    message = "";
    const onReloadFailed = vi.fn();
    const view = render(
      <RecoveryBoundary onReloadFailed={onReloadFailed}>
        <Flaky />
      </RecoveryBoundary>,
    );
    expect(view.container.textContent).toContain("Unexpected runtime condition recovered.");
    broken = true;
    click(button(view.container, "Reload Workspace"));
    expect(onReloadFailed).toHaveBeenCalledTimes(1);
    view.unmount();
  });
});

describe("frame error card", () => {
  it("shows its texts and leaves for the cloud when a retry fails again", () => {
    broken = true;
    message = "";
    const onRetryFailed = vi.fn();
    const view = render(
      <FrameErrorBoundary onRetryFailed={onRetryFailed}>
        <Flaky />
      </FrameErrorBoundary>,
    );
    const text = view.container.textContent ?? "";
    expect(text).toContain("Tovren Keelstone Browser");
    expect(text).toContain("Connecting to Keelstone Workspace");
    expect(text).toContain("Re-initializing browser session...");
    expect(view.container.querySelector("a")?.textContent).toBe("Launch Keelstone Cloud");

    broken = true;
    click(button(view.container, "Retry"));
    expect(onRetryFailed).toHaveBeenCalledTimes(1);

    broken = false;
    click(button(view.container, "Retry"));
    expect(view.container.textContent).toBe("page content");
    view.unmount();
  });
});
