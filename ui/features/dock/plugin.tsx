import { registerOverlay } from "../browser";
import { MediaDock } from "./MediaDock";

registerOverlay({
  id: "dock",
  title: "Live TV & Focus Timer Dock",
  subtitle: "25:00 focus timer, synthesizer and live channels",
  shortcut: "Alt+M",
  toolbarLabel: "♫",
  frame: "floating",
  order: 40,
  render: ({ close }) => <MediaDock onClose={close} />,
});
