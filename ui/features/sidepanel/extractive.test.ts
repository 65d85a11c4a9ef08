import { describe, expect, it } from "vitest";
import { NO_TEXT_ANSWER, extractiveSummary, scoreSentences, summaryTokens } from "./extractive";

// Ten distinct sentences of 35..420 characters; sentence i mentions "harbour" i times so the
// later ones outrank the earlier ones on frequency alone.
const harbour = Array.from(
  { length: 8 },
  (_, i) => `Sentence ${"abcdefgh"[i]} about the quay walls ${"harbour ".repeat(i + 1).trim()}.`,
);

describe("extractiveSummary", () => {
  it.each([
    ["empty text", "", { answer: NO_TEXT_ANSWER, bullets: [], citations: [] }],
    ["white space only", " \n\t ", { answer: NO_TEXT_ANSWER, bullets: [], citations: [] }],
    // Under 35 characters no sentence is kept: the text itself is the answer and the bullet.
    [
      "one short sentence",
      "  Tides  turn\nat dawn. ",
      {
        answer: "Tides turn at dawn.",
        bullets: ["Tides turn at dawn."],
        citations: [],
      },
    ],
  ])("%s", (_, text, expected) => {
    expect(extractiveSummary(text)).toEqual(expected);
  });

  it("cuts an unsplittable text to 500 characters and its bullet to 220", () => {
    const long = "x".repeat(900);
    const s = extractiveSummary(long);
    expect(s.answer).toBe("x".repeat(500));
    expect(s.bullets).toEqual(["x".repeat(220)]);
    expect(s.citations).toEqual([]);
  });

  it("keeps the five best sentences in document order and cites the first three", () => {
    const s = extractiveSummary(harbour.join(" "));
    // The last five mention "harbour" most; the lead weight on the first four is not enough.
    expect(s.bullets).toEqual(harbour.slice(3));
    expect(s.answer).toBe(harbour.slice(3, 6).join(" "));
    expect(s.citations).toEqual(harbour.slice(3, 6).map((x) => `"${x}..."`));
  });

  it("cuts citations to 160 characters and skips sentences over 420", () => {
    const long = "The estuary " + "sediment ".repeat(20) + "settles slowly.";
    const tooLong = "Overlong " + "word ".repeat(90) + "end.";
    const s = extractiveSummary(`${long} ${tooLong} Another sentence that is long enough here.`);
    expect(s.bullets).toEqual([long, "Another sentence that is long enough here."]);
    expect(s.citations[0]).toBe(`"${long.slice(0, 160)}..."`);
  });

  it("splits only after . ! ? followed by white space", () => {
    const text =
      "Version 2.5 shipped on time for everyone involved! Did the harbour open again this morning? " +
      "Yes, it opened at noon with many ships waiting.";
    expect(extractiveSummary(text).bullets).toEqual([
      "Version 2.5 shipped on time for everyone involved!",
      "Did the harbour open again this morning?",
      "Yes, it opened at noon with many ships waiting.",
    ]);
  });

  it("lets the question's words pick the sentence", () => {
    const text = harbour.slice(0, 5).join(" ") + " The lighthouse keeper logged every storm.";
    expect(extractiveSummary(text).bullets).not.toContain(
      "The lighthouse keeper logged every storm.",
    );
    expect(extractiveSummary(text, "Which lighthouse keeper saw the storm?").bullets).toContain(
      "The lighthouse keeper logged every storm.",
    );
  });
});

describe("sentence scores", () => {
  // Fixed texts: sentence 0 is in the lead (x1.25), sentence 4 is not.
  const body = [
    "Alpha beacon signals ships near rocky coasts.",
    "Bravo tide tables guide every fishing fleet.",
    "Charlie storms batter the harbour breakwater.",
    "Delta pilots board vessels at the outer mark.",
    "Echo cargo cranes unload containers overnight.",
  ].join(" ");

  it.each([
    // [question, index, added raw points]: +25 for each sentence token found in the question.
    ["beacon", 0, 25],
    ["beacon coasts", 0, 50],
    ["cargo", 4, 25],
    ["cargo cranes containers", 4, 75],
    ["the and for", 0, 0], // stop words and short words never count
  ])("question %j adds %i to sentence %i", (question, index, points) => {
    const plain = scoreSentences(body)[index]!;
    const asked = scoreSentences(body, question)[index]!;
    const tokens = summaryTokens(plain.sentence).length;
    const lead = index < 4 ? 1.25 : 1;
    expect(asked.score - plain.score).toBeCloseTo((points / Math.max(4, Math.sqrt(tokens))) * lead);
  });

  it("counts a repeated question word at each occurrence in the sentence", () => {
    const text =
      "Harbour harbour harbour, said the old pilot to the crew. " +
      "The crew answered quietly and went below deck for the night.";
    const plain = scoreSentences(text)[0]!;
    const asked = scoreSentences(text, "harbour")[0]!;
    expect((asked.score - plain.score) / 1.25).toBeCloseTo(75 / 4);
  });
});

describe("tokens", () => {
  it.each([
    ["Über die Straße fährt Müller.", ["über", "die", "straße", "fährt", "müller"]],
    ["Ceci est déjà très œuvre", ["ceci", "est", "déjà", "très", "œuvre"]],
    ["المدينة القديمة جميلة جدا في", ["المدينة", "القديمة", "جميلة", "جدا"]],
    ["The cat's 3D-model, & a €5 fee!", ["cat", "model", "fee"]],
    ["these were their other ones", ["these", "ones"]],
  ])("%j", (text, expected) => {
    expect(summaryTokens(text)).toEqual(expected);
  });

  it("keeps Arabic and accented sentences whole in the summary", () => {
    const ar = "تعتبر المدينة القديمة من أجمل الأماكن السياحية في البلاد كلها.";
    const fr = "La vieille ville est réputée pour ses ruelles étroites et ses cafés.";
    const s = extractiveSummary(`${ar} ${fr}`);
    expect(s.bullets).toEqual([ar, fr]);
    expect(s.citations).toEqual([`"${ar}..."`, `"${fr}..."`]);
  });
});
