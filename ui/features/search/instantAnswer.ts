// The instant calculation card: percentages, a few unit conversions and two-number arithmetic,
// worked out in the page from the query alone.

export interface InstantAnswer {
  expression: string;
  result: string;
}

const NUM = "(-?\\d+(?:\\.\\d+)?)";
const UNITS = "km|mi|miles|kg|lb|lbs|c|celsius|f|fahrenheit|m|ft|feet";
const PERCENT = new RegExp(`^${NUM}\\s*%\\s*of\\s+${NUM}$`);
const CONVERSION = new RegExp(`^${NUM}\\s*(${UNITS})\\s+(?:to|in)\\s+(${UNITS})$`);
const ARITHMETIC = new RegExp(`^${NUM}\\s*([+\\-−*/^×÷])\\s*${NUM}$`);

const en = (n: number) => n.toLocaleString("en-US");
const enResult = (n: number) => n.toLocaleString("en-US", { maximumFractionDigits: 6 });

type Unit = "km" | "mi" | "kg" | "lb" | "c" | "f" | "other";

function unitOf(word: string): Unit {
  switch (word) {
    case "km":
      return "km";
    case "mi":
    case "miles":
      return "mi";
    case "kg":
      return "kg";
    case "lb":
    case "lbs":
      return "lb";
    case "c":
    case "celsius":
      return "c";
    case "f":
    case "fahrenheit":
      return "f";
    default:
      return "other"; // metres and feet are recognised but not converted
  }
}

const UNIT_NAMES: Record<Unit, string> = {
  km: "km",
  mi: "miles",
  kg: "kg",
  lb: "lbs",
  c: "°C",
  f: "°F",
  other: "",
};

function convert(n: number, from: Unit, to: Unit): string | null {
  if (from === "km" && to === "mi") return (n * 0.621371).toFixed(3) + " miles";
  if (from === "mi" && to === "km") return (n / 0.621371).toFixed(3) + " km";
  if (from === "kg" && to === "lb") return (n * 2.20462).toFixed(3) + " lbs";
  if (from === "lb" && to === "kg") return (n / 2.20462).toFixed(3) + " kg";
  if (from === "c" && to === "f") return ((9 * n) / 5 + 32).toFixed(2) + "°F";
  if (from === "f" && to === "c") return (((n - 32) * 5) / 9).toFixed(2) + "°C";
  return null;
}

/** The card for a query, or null when the query is not one calculation. */
export function instantAnswer(query: string): InstantAnswer | null {
  const q = String(query ?? "")
    .trim()
    .toLowerCase();
  if (!q) return null;

  let m = PERCENT.exec(q);
  if (m) {
    const a = Number(m[1]);
    const b = Number(m[2]);
    const result = (a / 100) * b;
    if (!Number.isFinite(result)) return null;
    return { expression: `${en(a)}% of ${en(b)}`, result: enResult(result) };
  }

  m = CONVERSION.exec(q);
  if (m) {
    const n = Number(m[1]);
    const from = unitOf(m[2] ?? "");
    const to = unitOf(m[3] ?? "");
    const result = convert(n, from, to);
    if (result === null) return null;
    return { expression: `${en(n)} ${UNIT_NAMES[from]} to ${UNIT_NAMES[to]}`, result };
  }

  m = ARITHMETIC.exec(q);
  if (m) {
    const a = Number(m[1]);
    const b = Number(m[3]);
    let op = m[2] ?? "";
    let result: number;
    switch (op) {
      case "+":
        result = a + b;
        break;
      case "-":
      case "−":
        op = "−";
        result = a - b;
        break;
      case "*":
      case "×":
        op = "×";
        result = a * b;
        break;
      case "/":
      case "÷":
        if (b === 0) return null;
        op = "÷";
        result = a / b;
        break;
      default:
        result = Math.pow(a, b);
    }
    if (!Number.isFinite(result)) return null;
    return { expression: `${en(a)} ${op} ${en(b)}`, result: enResult(result) };
  }
  return null;
}
