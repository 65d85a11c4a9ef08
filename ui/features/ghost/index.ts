// The ghost view: web pages shown disarmed, with nothing of them ever run.
export { GhostView, type GhostViewProps } from "./GhostView";
export { GhostPage, DEFAULT_GHOST_URL } from "./GhostPage";
export { isolateInGhost } from "./isolate";
export { LOCAL_ENGINE_LABEL, decodeHtmlText, disarmDocument, safeUrl, stripHtml } from "./disarm";
export { ghostLink } from "./model";
export type * from "./types";
