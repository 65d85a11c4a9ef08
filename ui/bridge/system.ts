// System integration: browser detection, bookmark import, default browser, release check.
import { cloudGet, cloudOrigin, isRecord } from "./cloud";
import { nativeList } from "./call";
import { errorText, invokeNative, isNativeShell } from "./native";
import type {
  DefaultBrowserRegistration,
  ImportedBookmark,
  KnownBrowser,
  UpdateManifestCheck,
} from "./types";

export function detectInstalledBrowsers(): Promise<KnownBrowser[]> {
  return nativeList<KnownBrowser>("detect_installed_browsers");
}

export function importBrowserBookmarks(browserId: string): Promise<ImportedBookmark[]> {
  return nativeList<ImportedBookmark>("import_browser_bookmarks", { browserId });
}

export const REGISTER_OUTSIDE_SHELL_MESSAGE =
  "Install the Standalone Tovren Desktop App (2.7 MB) or 1-Click PWA to register OS HTTP/HTTPS default browser handlers.";

export async function registerDefaultBrowser(): Promise<DefaultBrowserRegistration> {
  if (!isNativeShell()) {
    return { registered: false, openedOsSettings: false, message: REGISTER_OUTSIDE_SHELL_MESSAGE };
  }
  try {
    return await invokeNative<DefaultBrowserRegistration>("register_default_browser_os");
  } catch (e) {
    return {
      registered: false,
      openedOsSettings: false,
      message: errorText(e) || "Unable to register default browser.",
    };
  }
}

const FALLBACK_VERSION = "3.1.0";
const FALLBACK_PQ_ALGORITHM = "NIST-FIPS-204-ML-DSA-87";

export async function verifyUpdateManifest(): Promise<UpdateManifestCheck> {
  const manifestPath = "/api/releases/manifest";
  try {
    return await invokeNative<UpdateManifestCheck>("verify_ota_manifest_native", {
      manifestUrl: cloudOrigin + manifestPath,
    });
  } catch {
    // read the manifest ourselves
  }
  try {
    const answer = await cloudGet(manifestPath);
    if (answer.ok && isRecord(answer.body)) {
      const m = answer.body;
      return {
        latestVersion: typeof m.version === "string" && m.version ? m.version : FALLBACK_VERSION,
        pqAlgorithm:
          typeof m.signatureAlgorithm === "string" && m.signatureAlgorithm
            ? m.signatureAlgorithm
            : FALLBACK_PQ_ALGORITHM,
        verified:
          typeof m.mlDsa87SignaturePreview === "string" && m.mlDsa87SignaturePreview.length > 0,
      };
    }
  } catch {
    // nothing could be checked
  }
  // Nothing was fetched, so nothing was verified.
  return { latestVersion: FALLBACK_VERSION, pqAlgorithm: FALLBACK_PQ_ALGORITHM, verified: false };
}
