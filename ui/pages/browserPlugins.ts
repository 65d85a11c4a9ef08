// Every feature that plugs into the browser page does so from its own plugin module; loading
// them here (eagerly, at the page's start) is all the wiring there is.
import.meta.glob("../features/*/plugin.{ts,tsx}", { eager: true });
