// Unpacked extensions.
import { nativeOrNull, nativeList } from "./call";
import { errorText, invokeNative, isNativeShell } from "./native";
import type { Mv3Extension, Mv3LoadResult } from "./types";

export const MV3_FOLDER_NEEDS_DESKTOP =
  "Loading an unpacked extension folder needs the Tovren desktop program. Here, add the extension with the manifest uploader instead.";

export async function loadMv3Extension(folderPath: string): Promise<Mv3LoadResult> {
  if (!isNativeShell()) return { ok: false, error: MV3_FOLDER_NEEDS_DESKTOP };
  try {
    const extension = await invokeNative<Mv3Extension>("load_chrome_mv3_extension", {
      folderPath,
    });
    return { ok: true, extension };
  } catch (e) {
    return { ok: false, error: errorText(e) };
  }
}

export function listMv3Extensions(): Promise<Mv3Extension[]> {
  return nativeList<Mv3Extension>("list_chrome_mv3_extensions");
}

export async function removeMv3Extension(extensionId: string): Promise<boolean> {
  return (await nativeOrNull<unknown>("remove_chrome_mv3_extension", { extensionId })) === true;
}
