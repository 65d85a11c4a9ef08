// "Capture & Record": one frame of a chosen screen or window, annotated with pen, box and
// redaction, saved as PNG; or a WebM recording of the chosen display. Nothing leaves the page.
import { useEffect, useRef, useState, type PointerEvent } from "react";
import { saveDownload } from "../../bridge";

type Tool = "pen" | "box" | "redact";

function canCapture(): boolean {
  return (
    typeof navigator !== "undefined" &&
    typeof navigator.mediaDevices?.getDisplayMedia === "function"
  );
}

function recorderType(): string {
  if (typeof MediaRecorder === "undefined") return "";
  return MediaRecorder.isTypeSupported("video/webm;codecs=vp9")
    ? "video/webm;codecs=vp9"
    : "video/webm";
}

export function CaptureTab() {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [hasShot, setHasShot] = useState(false);
  const [tool, setTool] = useState<Tool>("pen");
  const [message, setMessage] = useState("");
  const [recording, setRecording] = useState(false);
  const recorder = useRef<MediaRecorder | null>(null);
  const start = useRef<{ x: number; y: number } | null>(null);
  const snapshot = useRef<ImageData | null>(null);

  useEffect(() => () => recorder.current?.stop(), []);

  if (!canCapture()) {
    return (
      <p className="rounded-lg border p-4 text-sm" role="status">
        Screen capture is not available in this engine: it offers no display capture to pages, so
        screenshots and recordings cannot be taken here.
      </p>
    );
  }

  const screenshot = async () => {
    setMessage("");
    try {
      const stream = await navigator.mediaDevices.getDisplayMedia({ video: true });
      const video = document.createElement("video");
      video.srcObject = stream;
      video.muted = true;
      await video.play();
      const c = canvas.current!;
      c.width = video.videoWidth;
      c.height = video.videoHeight;
      c.getContext("2d")?.drawImage(video, 0, 0);
      for (const t of stream.getTracks()) t.stop();
      setHasShot(true);
    } catch (e) {
      setMessage("Capture was not allowed: " + (e instanceof Error ? e.message : String(e)));
    }
  };

  const record = async () => {
    if (recording) {
      recorder.current?.stop();
      return;
    }
    setMessage("");
    try {
      const stream = await navigator.mediaDevices.getDisplayMedia({ video: true, audio: false });
      const type = recorderType();
      if (!type) throw new Error("this engine cannot record video");
      const chunks: Blob[] = [];
      const r = new MediaRecorder(stream, { mimeType: type });
      r.ondataavailable = (e) => chunks.push(e.data);
      r.onstop = () => {
        for (const t of stream.getTracks()) t.stop();
        setRecording(false);
        void saveDownload(
          new Blob(chunks, { type: "video/webm" }),
          `tovren-walkthrough-${Date.now()}.webm`,
        );
      };
      recorder.current = r;
      r.start(1000);
      setRecording(true);
    } catch (e) {
      setMessage("Recording did not start: " + (e instanceof Error ? e.message : String(e)));
    }
  };

  const point = (e: PointerEvent<HTMLCanvasElement>) => {
    const c = canvas.current!;
    const rect = c.getBoundingClientRect();
    return {
      x: ((e.clientX - rect.left) * c.width) / rect.width,
      y: ((e.clientY - rect.top) * c.height) / rect.height,
    };
  };
  const down = (e: PointerEvent<HTMLCanvasElement>) => {
    const ctx = canvas.current?.getContext("2d");
    if (!ctx || !hasShot) return;
    start.current = point(e);
    snapshot.current = ctx.getImageData(0, 0, canvas.current!.width, canvas.current!.height);
    ctx.beginPath();
    ctx.moveTo(start.current.x, start.current.y);
  };
  const move = (e: PointerEvent<HTMLCanvasElement>) => {
    const ctx = canvas.current?.getContext("2d");
    if (!ctx || !start.current) return;
    const p = point(e);
    if (tool === "pen") {
      ctx.strokeStyle = "#ef4444";
      ctx.lineWidth = 4;
      ctx.lineTo(p.x, p.y);
      ctx.stroke();
      return;
    }
    if (snapshot.current) ctx.putImageData(snapshot.current, 0, 0);
    const s = start.current;
    if (tool === "box") {
      ctx.strokeStyle = "#ef4444";
      ctx.lineWidth = 4;
      ctx.strokeRect(s.x, s.y, p.x - s.x, p.y - s.y);
    } else {
      ctx.fillStyle = "#000000";
      ctx.fillRect(s.x, s.y, p.x - s.x, p.y - s.y);
    }
  };
  const up = () => {
    start.current = null;
    snapshot.current = null;
  };

  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap gap-2 text-sm">
        <button
          type="button"
          onClick={() => void screenshot()}
          className="rounded-lg bg-primary px-3 py-1.5 font-bold text-background"
        >
          Take Screenshot
        </button>
        <button
          type="button"
          onClick={() => void record()}
          className="rounded-lg border px-3 py-1.5"
        >
          {recording ? "Stop Recording" : "Record Screen (WebM)"}
        </button>
        {(["pen", "box", "redact"] as const).map((t) => (
          <button
            key={t}
            type="button"
            aria-pressed={tool === t}
            onClick={() => setTool(t)}
            className={`rounded border px-2 py-1 ${tool === t ? "bg-primary text-background" : ""}`}
          >
            {t === "pen" ? "Pen" : t === "box" ? "Box" : "Redact"}
          </button>
        ))}
        <button
          type="button"
          disabled={!hasShot}
          onClick={() =>
            canvas.current?.toBlob(
              (b) => b && void saveDownload(b, `tovren-annotated-${Date.now()}.png`),
              "image/png",
            )
          }
          className="rounded border px-2 py-1 disabled:opacity-50"
        >
          Download PNG
        </button>
      </div>
      {message && (
        <p role="alert" className="text-sm text-red-500">
          {message}
        </p>
      )}
      <canvas
        ref={canvas}
        width={640}
        height={360}
        onPointerDown={down}
        onPointerMove={move}
        onPointerUp={up}
        onPointerLeave={up}
        className={`w-full touch-none rounded-lg border ${hasShot ? "cursor-crosshair" : "opacity-40"}`}
      />
    </div>
  );
}
