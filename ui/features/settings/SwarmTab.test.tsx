// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, click, render, type Rendered } from "../../components/test/render";
import { AGENTS_KEY } from "./agents";
import { SwarmTab } from "./SwarmTab";

// Types into a controlled field the way a user does: the native setter, then an input event.
function type(el: Element | null, value: string) {
  if (!(el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement)) {
    throw new Error("not a text field");
  }
  const proto = Object.getPrototypeOf(el) as object;
  act(() => {
    Object.getOwnPropertyDescriptor(proto, "value")?.set?.call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

const button = (r: Rendered, text: RegExp) =>
  [...r.container.querySelectorAll("button")].find((b) => text.test(b.textContent ?? "")) ?? null;
const consoleLines = (r: Rendered) =>
  [...r.container.querySelectorAll('[data-testid="swarm-console"] li')].map((li) => li.textContent);
const stored = () =>
  JSON.parse(localStorage.getItem(AGENTS_KEY) ?? "null") as
    { id: string; tasksCompleted: number }[] | null;

describe("agent swarm tab", () => {
  let r: Rendered;
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    r = render(<SwarmTab />);
  });
  afterEach(() => {
    r.unmount();
    vi.useRealTimers();
  });

  it("keeps the launch button disabled for a directive of spaces", () => {
    const launch = button(r, /Launch Autonomous Mission/);
    expect(launch?.disabled).toBe(true);
    type(r.container.querySelector("textarea"), "    ");
    expect(launch?.disabled).toBe(true);
    type(r.container.querySelector("textarea"), " go ");
    expect(launch?.disabled).toBe(false);
  });

  it("runs a mission on the chosen agent with its timed log, then counts it", () => {
    click(button(r, /Fact-Check Audit/));
    click(button(r, /Launch Autonomous Mission/));
    expect(button(r, /Executing Swarm Mission/)?.disabled).toBe(true);
    expect(consoleLines(r)[0]).toMatch(/Sylvaret Sentinel: 🚀 Mission Dispatched: "Fact-check/);

    act(() => void vi.advanceTimersByTime(2700));
    expect(consoleLines(r)).toHaveLength(3 + 1 + 3);
    expect(button(r, /Executing/)).not.toBeNull();

    act(() => void vi.advanceTimersByTime(900));
    expect(consoleLines(r)[0]).toMatch(/Mission complete/);
    expect(button(r, /Launch Autonomous Mission/)?.disabled).toBe(true); // directive cleared
    expect(r.container.querySelector("textarea")?.value).toBe("");
    const sylvaret = r.container.querySelector(
      '[data-agent-id="agent-sylvaret-1"] [data-testid="tasks"]',
    );
    expect(sylvaret?.textContent).toBe("143 tasks");
    expect(stored()?.find((a) => a.id === "agent-sylvaret-1")?.tasksCompleted).toBe(143);
  });

  it("creates an agent, stores the list and logs it; an empty name does nothing", () => {
    click(button(r, /Initialize Agent/));
    expect(stored()).toBeNull();
    type(r.container.querySelector('input[placeholder="e.g. Energy Tender Watchdog"]'), "Tide Bot");
    click(button(r, /Initialize Agent/));
    expect(
      stored()
        ?.map((a) => a.id)
        .slice(0, 4),
    ).toEqual(["agent-hermes-1", "agent-sylvaret-1", "agent-openclaw-1", "agent-mojo-1"]);
    expect(stored()?.[4]?.id).toMatch(/^agent-custom-\d+$/);
    expect(consoleLines(r)[0]).toContain(
      "✨ New autonomous agent initialized with model qwen3.8:latest (Ollama).",
    );
    expect(
      (
        r.container.querySelector(
          'input[placeholder="e.g. Energy Tender Watchdog"]',
        ) as HTMLInputElement
      ).value,
    ).toBe("");
  });
});
