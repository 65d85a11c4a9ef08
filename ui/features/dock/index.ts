export { MediaDock } from "./MediaDock";
