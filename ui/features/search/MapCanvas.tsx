// The map itself (loaded only when the maps view opens): OpenStreetMap tiles sent without a
// referrer, and a marker on each place found.
import { useEffect, useRef } from "react";
import L from "leaflet";
import "leaflet/dist/leaflet.css";
import type { Place } from "./geo";
import { searchServices } from "./services";

export default function MapCanvas({ places }: { places: Place[] }) {
  const element = useRef<HTMLDivElement | null>(null);
  const map = useRef<L.Map | null>(null);
  const layer = useRef<L.LayerGroup | null>(null);

  useEffect(() => {
    if (!element.current) return;
    const m = L.map(element.current, { worldCopyJump: true }).setView([20, 0], 2);
    L.tileLayer(searchServices().mapTiles, {
      maxZoom: 19,
      referrerPolicy: "no-referrer",
      attribution: "© OpenStreetMap contributors",
    }).addTo(m);
    map.current = m;
    layer.current = L.layerGroup().addTo(m);
    return () => {
      m.remove();
      map.current = null;
    };
  }, []);

  useEffect(() => {
    const m = map.current;
    const group = layer.current;
    if (!m || !group) return;
    group.clearLayers();
    for (const p of places) {
      L.circleMarker([p.lat, p.lon], { radius: 8, color: "#059669" })
        .bindTooltip(p.name)
        .addTo(group);
    }
    const first = places[0];
    if (first) m.setView([first.lat, first.lon], places.length === 1 ? 12 : 5);
  }, [places]);

  return <div ref={element} data-testid="map" className="h-[28rem] w-full rounded-2xl" />;
}
