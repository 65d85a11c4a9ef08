import { describe, expect, it } from "vitest";
import { createBoundedCache } from "./boundedCache";

type Step = ["set", string, number] | ["get", string, number | undefined] | ["tick", number];

// Each row: a cache of 3 entries (15 time units at most where `maxAgeMs` is given), a sequence of
// operations and the keys left afterwards.
const rows: { why: string; maxAgeMs?: number; steps: Step[]; left: string[] }[] = [
  {
    why: "the fourth entry pushes out the least recently stored one",
    steps: [
      ["set", "a", 1],
      ["set", "b", 2],
      ["set", "c", 3],
      ["set", "d", 4],
      ["get", "a", undefined],
    ],
    left: ["b", "c", "d"],
  },
  {
    why: "reading an entry keeps it: the least recently read one goes instead",
    steps: [
      ["set", "a", 1],
      ["set", "b", 2],
      ["set", "c", 3],
      ["get", "a", 1],
      ["set", "d", 4],
    ],
    left: ["c", "a", "d"],
  },
  {
    why: "storing a key again replaces its value and renews it without growing",
    steps: [
      ["set", "a", 1],
      ["set", "b", 2],
      ["set", "a", 5],
      ["set", "c", 3],
      ["set", "d", 4],
    ],
    left: ["a", "c", "d"],
  },
  {
    why: "an entry is answered until its age reaches the limit, then dropped",
    maxAgeMs: 15,
    steps: [
      ["set", "a", 1],
      ["tick", 14],
      ["get", "a", 1],
      ["tick", 1],
      ["get", "a", undefined],
    ],
    left: [],
  },
  {
    why: "reading does not extend an entry's age; storing again does",
    maxAgeMs: 15,
    steps: [
      ["set", "a", 1],
      ["set", "b", 2],
      ["tick", 10],
      ["get", "a", 1],
      ["set", "b", 3],
      ["tick", 5],
      ["get", "a", undefined],
      ["get", "b", 3],
    ],
    left: ["b"],
  },
];

describe("bounded cache", () => {
  it.each(rows)("$why", ({ maxAgeMs, steps, left }) => {
    let now = 0;
    const cache = createBoundedCache<string, number>({ limit: 3, maxAgeMs, now: () => now });
    for (const step of steps) {
      if (step[0] === "set") cache.set(step[1], step[2]);
      else if (step[0] === "tick") now += step[1];
      else expect(cache.get(step[1]), step.join(" ")).toBe(step[2]);
    }
    expect(cache.size).toBe(left.length);
    const values = left.map((k) => cache.get(k));
    expect(values.every((v) => v !== undefined)).toBe(true);
  });
});
