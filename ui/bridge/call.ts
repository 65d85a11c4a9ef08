// Shared steps of the bridge functions: a native call that never throws, a cloud list, and the
// native-then-cloud order of the list commands.
import { cloudGet, listField } from "./cloud";
import { invokeNative } from "./native";

export const enc = encodeURIComponent;

export async function nativeOrNull<T>(
  command: string,
  args?: Record<string, unknown>,
): Promise<T | null> {
  try {
    return await invokeNative<T>(command, args);
  } catch {
    return null;
  }
}

export async function nativeList<T>(command: string, args?: Record<string, unknown>): Promise<T[]> {
  const v = await nativeOrNull<unknown>(command, args);
  return Array.isArray(v) ? (v as T[]) : [];
}

export async function cloudList<T>(path: string, field: string): Promise<T[] | null> {
  try {
    return listField<T>(await cloudGet(path), field);
  } catch {
    return null;
  }
}

// Native first; when it is missing, fails or answers something other than a list, the cloud.
export async function nativeThenCloudList<T>(
  command: string,
  query: string,
  cloudPath: string,
  field: string,
): Promise<T[]> {
  try {
    const v = await invokeNative<unknown>(command, { query });
    if (Array.isArray(v)) return v as T[];
  } catch {
    // fall through to the cloud
  }
  return (await cloudList<T>(cloudPath + enc(query), field)) ?? [];
}
