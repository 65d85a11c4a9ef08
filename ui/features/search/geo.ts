// Place search for the maps view: the cloud first, then a public keyless geocoder.
import { isRecord } from "../../bridge/cloud";
import { askCloud } from "./cloud";
import { searchServices } from "./services";

export interface Place {
  name: string;
  lat: number;
  lon: number;
}

function toPlaces(list: unknown): Place[] {
  if (!Array.isArray(list)) return [];
  const out: Place[] = [];
  for (const item of list) {
    if (!isRecord(item)) continue;
    const lat = Number(item.lat);
    const lon = Number(item.lon ?? item.lng);
    const name = item.display_name ?? item.name;
    if (Number.isFinite(lat) && Number.isFinite(lon) && typeof name === "string") {
      out.push({ name, lat, lon });
    }
  }
  return out;
}

export async function searchPlaces(query: string): Promise<Place[]> {
  const q = query.trim();
  if (!q) return [];
  try {
    const cloud = await askCloud("/api/geo/search?q=" + encodeURIComponent(q));
    if (cloud.ok && isRecord(cloud.body)) {
      const places = toPlaces(cloud.body.places ?? cloud.body.results);
      if (places.length > 0) return places;
    }
  } catch {
    // the public geocoder below
  }
  try {
    const response = await fetch(
      searchServices().geocoder + "/search?format=jsonv2&limit=5&q=" + encodeURIComponent(q),
      { signal: AbortSignal.timeout(8_000), referrerPolicy: "no-referrer" },
    );
    return response.ok ? toPlaces(await response.json()) : [];
  } catch {
    return [];
  }
}
