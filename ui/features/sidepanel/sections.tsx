// The reader, local models, tables and translation sections of the side panel.
import { useState } from "react";
import { isNativeShell } from "../../bridge";
import {
  TRANSLATION_TARGETS,
  analyzePage,
  ask,
  compareTabs,
  loadText,
  panel,
  reprobe,
  translate,
  uploadDocument,
  usePanel,
  type PanelContext,
} from "./store";
import { Block, EngineLabel, button, input, subtle } from "./ui";

export function ReaderSection({ ctx }: { ctx: PanelContext }) {
  const doc = usePanel((s) => s.doc);
  const chat = usePanel((s) => s.chat);
  const busy = usePanel((s) => s.busy);
  const localMode = usePanel((s) => s.localMode);
  const comparison = usePanel((s) => s.comparison);
  const [question, setQuestion] = useState("");
  const [pasted, setPasted] = useState("");

  return (
    <div className="flex flex-col gap-3">
      <label className="flex items-center justify-between text-xs">
        <span>Local mode (100% offline)</span>
        <input
          type="checkbox"
          role="switch"
          aria-label="Local mode"
          checked={localMode}
          onChange={(e) => panel.setLocalMode(e.target.checked)}
        />
      </label>

      <Block title="Document">
        <div className="flex flex-wrap gap-2">
          <button
            type="button"
            className={button}
            disabled={busy !== ""}
            onClick={() => void analyzePage(ctx)}
          >
            {busy === "analyze" ? "Analysing..." : "Analyse Page"}
          </button>
          <label className={subtle + " cursor-pointer"}>
            Upload PDF/TXT/MD/CSV
            <input
              type="file"
              className="hidden"
              accept=".pdf,.txt,.md,.csv,.json,.html,.htm,text/*,application/pdf"
              data-testid="upload"
              onChange={(e) => {
                const file = e.target.files?.[0];
                if (file) void uploadDocument(file);
                e.target.value = "";
              }}
            />
          </label>
        </div>
        <textarea
          className={input}
          rows={2}
          placeholder="Or paste text to read..."
          value={pasted}
          onChange={(e) => setPasted(e.target.value)}
        />
        {pasted.trim() && (
          <button
            type="button"
            className={subtle}
            onClick={() => {
              void loadText("Pasted text", pasted);
              setPasted("");
            }}
          >
            Read pasted text
          </button>
        )}
        {busy === "upload" && <p className="text-xs opacity-70">Reading document...</p>}
        {doc && (
          <article data-testid="document" className="flex flex-col gap-1">
            <h4 className="font-semibold">{doc.title}</h4>
            <div className="flex gap-3 text-xs opacity-70">
              <span>{doc.wordCount.toLocaleString("en-US")} words</span>
              <span>{doc.readingTime}</span>
            </div>
            <EngineLabel engine={doc.engine} />
            <p data-testid="summary" className="whitespace-pre-wrap">
              {doc.executiveSummary}
            </p>
            {doc.headings.length > 0 && (
              <ul className="list-disc pl-5 text-xs opacity-80">
                {doc.headings.slice(0, 12).map((h, i) => (
                  <li key={i}>{h}</li>
                ))}
              </ul>
            )}
          </article>
        )}
      </Block>

      <Block title="Ask">
        <form
          className="flex gap-2"
          onSubmit={(e) => {
            e.preventDefault();
            void ask(ctx, question);
            setQuestion("");
          }}
        >
          <input
            className={input}
            value={question}
            placeholder={
              localMode
                ? "Ask 100% offline about this page/PDF..."
                : "Ask anything about this page, PDF, or SEC filing..."
            }
            onChange={(e) => setQuestion(e.target.value)}
          />
          <button type="submit" className={button} disabled={busy !== "" || !question.trim()}>
            Ask
          </button>
        </form>
        {busy === "ask" && <p className="text-xs opacity-70">Thinking...</p>}
        <ol className="flex flex-col gap-2">
          {chat.map((entry, i) => (
            <li
              key={chat.length - i}
              data-testid="chat-entry"
              className="rounded border border-border p-2"
            >
              <p className="text-xs font-semibold">Q: {entry.q}</p>
              <p className="whitespace-pre-wrap">{entry.a}</p>
              <EngineLabel engine={entry.engine} />
              {entry.citations.length > 0 && (
                <ul className="mt-1 flex flex-col gap-0.5 text-[11px] italic opacity-70">
                  {entry.citations.map((c, j) => (
                    <li key={j}>{c}</li>
                  ))}
                </ul>
              )}
            </li>
          ))}
        </ol>
      </Block>

      <Block title="Compare Tabs">
        <button
          type="button"
          className={subtle}
          disabled={busy !== "" || ctx.visibleTabs.length === 0}
          onClick={() => void compareTabs(ctx)}
        >
          {busy === "compare" ? "Comparing..." : `Compare ${ctx.visibleTabs.length} open tabs`}
        </button>
        {comparison && (
          <div data-testid="comparison" className="flex flex-col gap-1">
            <EngineLabel engine={comparison.engine} />
            <p className="whitespace-pre-wrap">{comparison.text}</p>
          </div>
        )}
      </Block>
    </div>
  );
}

export function LocalAiSection() {
  const accelerator = usePanel((s) => s.accelerator);
  const probe = usePanel((s) => s.probe);
  const runtime = usePanel((s) => s.runtime);
  const model = usePanel((s) => s.model);
  const localMode = usePanel((s) => s.localMode);

  return (
    <div className="flex flex-col gap-3">
      <Block title="Local runtime">
        {!probe ? (
          <p className="text-xs opacity-70">Looking for Ollama and LM Studio on this machine...</p>
        ) : (
          <>
            <p className="text-xs">
              <span className="font-semibold" data-testid="runtime-name">
                {probe.runtime}
              </span>{" "}
              <span className="font-mono opacity-70">{probe.endpoint}</span>
            </p>
            {probe.runtime === "offline-extractive" && (
              <p className="text-[11px] opacity-70">
                {isNativeShell()
                  ? "No local model server answered. Ollama (port 11434) or LM Studio (port 1234) " +
                    "on this machine is used as soon as it runs."
                  : "No local model server answered. Ollama (port 11434) or LM Studio (port 1234) " +
                    "on this machine is used when it runs and lets this page in (for Ollama: " +
                    'OLLAMA_ORIGINS="' +
                    location.origin +
                    '"; for LM Studio: CORS on).'}
              </p>
            )}
            <ul className="flex flex-col gap-1" data-testid="model-list">
              {probe.models.map((m) => (
                <li key={m.name}>
                  <label className="flex items-center gap-2 text-xs">
                    <input
                      type="radio"
                      name="local-model"
                      checked={runtime === probe.runtime && model === m.name}
                      onChange={() => panel.selectModel(probe.runtime, m.name)}
                    />
                    <span className="font-mono">{m.name}</span>
                    <span className="opacity-60">
                      {m.sizeGb} · {m.family}
                    </span>
                  </label>
                </li>
              ))}
            </ul>
          </>
        )}
        <div className="flex gap-2">
          <button type="button" className={subtle} disabled={!probe} onClick={() => void reprobe()}>
            Probe again
          </button>
          <label className="flex items-center gap-1 text-xs">
            <input
              type="checkbox"
              checked={localMode}
              onChange={(e) => panel.setLocalMode(e.target.checked)}
            />
            Local mode
          </label>
        </div>
      </Block>
      <Block title="Accelerator">
        {accelerator ? (
          <div className="flex flex-col text-xs" data-testid="accelerator">
            <span>{accelerator.adapterName}</span>
            <span className="opacity-70">
              {[accelerator.architecture, accelerator.vendor].filter(Boolean).join(" · ") ||
                (accelerator.supported ? "WebGPU" : "no WebGPU")}
            </span>
            <span className="opacity-70">
              Built-in model: {accelerator.hasWindowAi ? "available" : "not exposed"}
            </span>
          </div>
        ) : (
          <p className="text-xs opacity-70">Checking...</p>
        )}
      </Block>
    </div>
  );
}

export function TablesSection() {
  const doc = usePanel((s) => s.doc);
  if (!doc || doc.tables.length === 0) {
    return <p className="text-xs opacity-70">No tables in the loaded document.</p>;
  }
  return (
    <div className="flex flex-col gap-3">
      {doc.tables.map((t, i) => (
        <div key={i} className="overflow-x-auto">
          {t.caption && <p className="text-xs font-semibold">{t.caption}</p>}
          <table className="text-[11px]">
            <tbody>
              {t.rows.map((row, r) => (
                <tr key={r} className={r === 0 ? "font-semibold" : ""}>
                  {row.map((cell, c) => (
                    <td key={c} className="border border-border px-1">
                      {cell}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ))}
    </div>
  );
}

export function TranslateSection({ ctx }: { ctx: PanelContext }) {
  const target = usePanel((s) => s.targetLang);
  const translation = usePanel((s) => s.translation);
  const busy = usePanel((s) => s.busy);
  return (
    <div className="flex flex-col gap-2">
      <select
        className={input}
        aria-label="Target language"
        value={target}
        onChange={(e) => panel.setTargetLang(e.target.value)}
      >
        {TRANSLATION_TARGETS.map((t) => (
          <option key={t.code} value={t.code}>
            {t.label}
          </option>
        ))}
      </select>
      <button
        type="button"
        className={button}
        disabled={busy !== ""}
        onClick={() => void translate(ctx)}
      >
        {busy === "translate" ? "Translating..." : "Translate"}
      </button>
      {translation && (
        <div data-testid="translation" className="flex flex-col gap-1">
          <EngineLabel engine={translation.engine} />
          <p className="whitespace-pre-wrap" dir="auto">
            {translation.text}
          </p>
        </div>
      )}
    </div>
  );
}
