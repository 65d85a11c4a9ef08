export { CookieVault } from "./CookieVault";
export { HistoryTimeline } from "./HistoryTimeline";
