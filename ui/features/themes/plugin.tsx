import { registerOverlay } from "../browser";
import { ThemeDialog } from "./ThemeDialog";

registerOverlay({
  id: "themes",
  title: "2030 Futuristic Theme Suite",
  subtitle: "Palette presets and glow intensity",
  toolbarLabel: "◐",
  order: 60,
  render: () => <ThemeDialog />,
});
