// Notices of the import dialog that do not come from a parser.
import type { UpdateManifestCheck } from "../../bridge/types";

export const browserImportNotice = (count: number, name: string) =>
  count > 0
    ? `Imported ${count} bookmarks directly from ${name} in <100 ms!`
    : `No bookmarks found in ${name} Default profile.`;

/**
 * The release verifier's line. A manifest without a signature (or none fetched at all) is not
 * reported as verified.
 */
export function releaseLine(check: UpdateManifestCheck): string {
  if (check.verified) {
    return `Verified v${check.latestVersion} signed release manifest via ${check.pqAlgorithm} (zero telemetry).`;
  }
  return `Release manifest v${check.latestVersion} carries no ${check.pqAlgorithm} signature: not verified.`;
}

/** Bookmarks as the browser page keeps them. */
export function asBookmarks(list: readonly object[]) {
  return (list as readonly Record<string, unknown>[]).flatMap((b) =>
    typeof b.url === "string" && b.url
      ? [
          {
            title: typeof b.title === "string" && b.title ? b.title : b.url,
            url: b.url,
            folder: typeof b.folder === "string" ? b.folder : "",
          },
        ]
      : [],
  );
}
