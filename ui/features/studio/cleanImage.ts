// Cleaning an image by re-encoding it in the page: decoding and drawing keep only the pixels,
// so every metadata segment of the original is left behind.
import { imageMetadataReport, type MetadataReport } from "./metadata";

export type OutputType = "image/webp" | "image/jpeg" | "image/png";

export interface CleanSettings {
  type: OutputType;
  /** 1..100 */
  quality: number;
  /** Empty = none; only values above 64 count. */
  maxWidth: number | null;
}

export interface CleanedImage {
  blob: Blob;
  dataUrl: string;
  width: number;
  height: number;
  originalBytes: number;
  outputBytes: number;
  report: MetadataReport;
}

export const DECODE_FAILED = "Could not decode image in browser RAM.";
export const ENCODE_FAILED = "Failed to encode clean image";
export const NO_CANVAS = "2D Canvas context unavailable.";

/** Output size: scaled down proportionally (rounded) when wider than a maximum above 64. */
export function targetSize(
  width: number,
  height: number,
  maxWidth: number | null,
): { width: number; height: number } {
  if (maxWidth !== null && maxWidth > 64 && width > maxWidth) {
    return { width: maxWidth, height: Math.round((height * maxWidth) / width) };
  }
  return { width, height };
}

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

export async function cleanImage(
  file: Blob,
  settings: CleanSettings,
): Promise<CleanedImage | { error: string }> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const report = imageMetadataReport(bytes);
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    return { error: DECODE_FAILED };
  }
  const { width, height } = targetSize(bitmap.width, bitmap.height, settings.maxWidth);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d");
  if (!ctx) {
    bitmap.close();
    return { error: NO_CANVAS };
  }
  if (settings.type === "image/jpeg") {
    ctx.fillStyle = "#FFFFFF";
    ctx.fillRect(0, 0, width, height);
  }
  ctx.drawImage(bitmap, 0, 0, width, height);
  bitmap.close();
  const blob = await new Promise<Blob | null>((resolve) =>
    canvas.toBlob(resolve, settings.type, Math.min(100, Math.max(1, settings.quality)) / 100),
  );
  if (!blob) return { error: ENCODE_FAILED };
  return {
    blob,
    dataUrl: await readAsDataUrl(blob),
    width,
    height,
    originalBytes: bytes.length,
    outputBytes: blob.size,
    report,
  };
}
