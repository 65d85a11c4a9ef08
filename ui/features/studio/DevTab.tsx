// "Dev & Crypto Lab": JSON, JWT, digests, Base64 and keys on the pasted text, offline; and the
// security-header grader, the one tool that asks the cloud.
import { useState } from "react";
import { cloudOrigin } from "../../bridge/cloud";
import { base64Utf8, decodeJwt, digestHex, formatJson, generateKey } from "./devlab";

const GRADER_TIMEOUT_MS = 10_000;

interface Grade {
  grade: string;
  headers: [string, string][];
}

function readGrade(body: unknown): Grade | null {
  if (!body || typeof body !== "object") return null;
  const b = body as Record<string, unknown>;
  const grade = typeof b.grade === "string" ? b.grade : null;
  if (!grade) return null;
  const raw = b.headers ?? b.findings;
  const headers: [string, string][] = Array.isArray(raw)
    ? raw.map((h, i) => {
        if (h && typeof h === "object") {
          const r = h as Record<string, unknown>;
          return [String(r.name ?? r.header ?? i), String(r.value ?? r.status ?? r.detail ?? "")];
        }
        return [String(i), String(h)];
      })
    : raw && typeof raw === "object"
      ? Object.entries(raw as Record<string, unknown>).map(([k, v]) => [k, String(v)])
      : [];
  return { grade, headers };
}

export function DevTab({ activeUrl }: { activeUrl: string }) {
  const [text, setText] = useState("");
  const [output, setOutput] = useState("");
  const [gradeUrl, setGradeUrl] = useState(activeUrl);
  const [grade, setGrade] = useState<Grade | null>(null);
  const [gradeMessage, setGradeMessage] = useState("");

  const run = async (action: string) => {
    switch (action) {
      case "json":
        try {
          setOutput(formatJson(text));
        } catch (e) {
          setOutput("JSON error: " + (e instanceof Error ? e.message : String(e)));
        }
        break;
      case "jwt": {
        const r = decodeJwt(text);
        setOutput("error" in r ? r.error : JSON.stringify(r, null, 2));
        break;
      }
      case "sha256":
        setOutput(await digestHex("SHA-256", text));
        break;
      case "sha512":
        setOutput(await digestHex("SHA-512", text));
        break;
      case "b64":
        setOutput(base64Utf8(text));
        break;
      case "key": {
        const k = generateKey();
        setOutput(`UUID v4: ${k.uuid}\n256-bit key: ${k.keyHex}`);
        break;
      }
    }
  };

  const gradeHeaders = async () => {
    setGradeMessage("Grading...");
    try {
      const r = await fetch(
        cloudOrigin + "/api/studio/security-headers?url=" + encodeURIComponent(gradeUrl),
        {
          signal: AbortSignal.timeout(GRADER_TIMEOUT_MS),
        },
      );
      const g = r.ok ? readGrade(await r.json()) : null;
      if (g) {
        setGrade(g);
        setGradeMessage("");
      } else setGradeMessage("The grading service gave no grade for this address.");
    } catch {
      setGradeMessage("The grading service did not answer.");
    }
  };

  const actions: [string, string][] = [
    ["json", "Format JSON"],
    ["jwt", "Decode JWT"],
    ["sha256", "SHA-256"],
    ["sha512", "SHA-512"],
    ["b64", "Base64 Enc"],
    ["key", "Gen 256-Bit Key"],
  ];
  return (
    <div className="flex flex-col gap-3">
      <h4 className="font-bold">Offline JWT, SHA-256/512 &amp; JSON Lab</h4>
      <textarea
        value={text}
        onChange={(e) => setText(e.target.value)}
        placeholder="Paste JSON, JWT token, or text to hash/encode..."
        rows={6}
        className="rounded border bg-background p-2 font-mono text-xs"
      />
      <div className="flex flex-wrap gap-2">
        {actions.map(([id, label]) => (
          <button
            key={id}
            type="button"
            onClick={() => void run(id)}
            className="rounded border px-2 py-1 text-sm"
          >
            {label}
          </button>
        ))}
      </div>
      {output && (
        <pre
          data-testid="devlab-output"
          className="max-h-60 overflow-auto whitespace-pre-wrap break-all rounded border bg-background p-2 text-xs"
        >
          {output}
        </pre>
      )}
      <section className="flex flex-col gap-2 rounded-lg border p-3">
        <h4 className="font-bold">Live HTTP Security Header &amp; TLS Grader</h4>
        <div className="flex gap-2">
          <input
            value={gradeUrl}
            onChange={(e) => setGradeUrl(e.target.value)}
            aria-label="Address to grade"
            className="flex-1 rounded border bg-background px-2 py-1 text-sm"
          />
          <button
            type="button"
            disabled={!gradeUrl.trim()}
            onClick={() => void gradeHeaders()}
            className="rounded border px-2 py-1 text-sm disabled:opacity-50"
          >
            Grade
          </button>
        </div>
        {gradeMessage && <p className="text-sm opacity-75">{gradeMessage}</p>}
        {grade && (
          <div className="text-sm">
            <p className="text-2xl font-black">{grade.grade}</p>
            <ul className="font-mono text-xs">
              {grade.headers.map(([k, v]) => (
                <li key={k}>
                  {k}: {v}
                </li>
              ))}
            </ul>
          </div>
        )}
      </section>
    </div>
  );
}
