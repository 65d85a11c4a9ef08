// "File & EXIF Studio": what an image carries, a clean re-encoded copy, and a QR code maker.
import { useMemo, useState } from "react";
import { saveDownload } from "../../bridge";
import { cleanImage, type CleanedImage, type OutputType } from "./cleanImage";
import { imageMetadataReport, type MetadataReport } from "./metadata";
import { qrSvg } from "./qr";

function ReportView({ report }: { report: MetadataReport }) {
  return (
    <dl className="grid grid-cols-[auto_1fr] gap-x-3 text-xs" data-testid="metadata-report">
      <dt>Exif / metadata segment</dt>
      <dd>{report.hasExifSegment ? "found" : "none"}</dd>
      <dt>GPS position hint</dt>
      <dd>{report.hasGpsTagHint ? "found" : "none"}</dd>
      <dt>Metadata bytes</dt>
      <dd>{report.metadataBytesFound}</dd>
      <dt>Camera</dt>
      <dd>{report.cameraHint ?? "—"}</dd>
    </dl>
  );
}

export function FilesTab({ activeUrl }: { activeUrl: string }) {
  const [file, setFile] = useState<File | null>(null);
  const [report, setReport] = useState<MetadataReport | null>(null);
  const [type, setType] = useState<OutputType>("image/webp");
  const [quality, setQuality] = useState(86);
  const [maxWidth, setMaxWidth] = useState("");
  const [cleaned, setCleaned] = useState<CleanedImage | null>(null);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const qrText = activeUrl || "https://tovren.app/";
  const svg = useMemo(() => qrSvg(qrText), [qrText]);

  const choose = async (f: File | null) => {
    setFile(f);
    setCleaned(null);
    setError("");
    setReport(f ? imageMetadataReport(new Uint8Array(await f.arrayBuffer())) : null);
  };
  const clean = async () => {
    if (!file) return;
    setBusy(true);
    const width = maxWidth.trim() ? Number(maxWidth) : null;
    const result = await cleanImage(file, {
      type,
      quality,
      maxWidth: width !== null && Number.isFinite(width) ? width : null,
    });
    setBusy(false);
    if ("error" in result) setError(result.error);
    else {
      setError("");
      setCleaned(result);
    }
  };
  const ext = type === "image/webp" ? "webp" : type === "image/jpeg" ? "jpg" : "png";

  return (
    <div className="grid gap-4 md:grid-cols-2">
      <section className="flex flex-col gap-3">
        <h4 className="font-bold">Image metadata inspector &amp; cleaner</h4>
        <input
          type="file"
          accept="image/*"
          aria-label="Choose image"
          onChange={(e) => void choose(e.target.files?.[0] ?? null)}
        />
        {report && <ReportView report={report} />}
        <div className="flex flex-wrap items-end gap-2 text-sm">
          <label className="flex flex-col">
            Output
            <select
              value={type}
              onChange={(e) => setType(e.target.value as OutputType)}
              className="rounded border bg-background px-2 py-1"
            >
              <option value="image/webp">WebP</option>
              <option value="image/jpeg">JPEG</option>
              <option value="image/png">PNG</option>
            </select>
          </label>
          <label className="flex flex-col">
            Quality {quality}%
            <input
              type="range"
              min={1}
              max={100}
              value={quality}
              onChange={(e) => setQuality(Number(e.target.value))}
            />
          </label>
          <label className="flex flex-col">
            Max width
            <input
              inputMode="numeric"
              value={maxWidth}
              onChange={(e) => setMaxWidth(e.target.value.replace(/[^0-9]/g, ""))}
              placeholder="none"
              aria-label="Maximum width"
              className="w-24 rounded border bg-background px-2 py-1"
            />
          </label>
          <button
            type="button"
            disabled={!file || busy}
            onClick={() => void clean()}
            className="rounded-lg bg-primary px-3 py-1.5 font-bold text-background disabled:opacity-50"
          >
            Clean Image
          </button>
        </div>
        {error && (
          <p role="alert" className="text-sm text-red-500">
            {error}
          </p>
        )}
        {cleaned && (
          <div
            className="flex flex-col gap-2 rounded-lg border p-2 text-sm"
            data-testid="cleaned-image"
          >
            <img src={cleaned.dataUrl} alt="Cleaned copy" className="max-h-40 self-start rounded" />
            <p>
              {cleaned.originalBytes} → {cleaned.outputBytes} bytes · {cleaned.width}×
              {cleaned.height}
            </p>
            <button
              type="button"
              className="self-start rounded border px-2 py-1"
              onClick={() => void saveDownload(cleaned.blob, `tovren-clean-${Date.now()}.${ext}`)}
            >
              Download clean copy
            </button>
          </div>
        )}
      </section>
      <section className="flex flex-col gap-2">
        <h4 className="font-bold">QR code</h4>
        <p className="break-all text-xs opacity-75">{qrText.slice(0, 260)}</p>
        <img
          src={"data:image/svg+xml;charset=utf-8," + encodeURIComponent(svg)}
          alt="QR code"
          className="h-48 w-48 self-start bg-white"
          data-testid="qr-code"
        />
        <button
          type="button"
          className="self-start rounded border px-2 py-1 text-sm"
          onClick={() =>
            void saveDownload(new Blob([svg], { type: "image/svg+xml" }), "tovren-qr.svg")
          }
        >
          Download tovren-qr.svg
        </button>
      </section>
    </div>
  );
}
