// The search feature: what other features may use.
export { autocorrectQuery, type Correction } from "./autocorrect";
export { classifyQueryDomain, DOMAIN_INFO, type QueryDomain } from "./queryDomain";
export { instantAnswer, type InstantAnswer } from "./instantAnswer";
export { normalizeResults, type ShownResult } from "./normalize";
export { searchServices, setSearchServices, type SearchServices } from "./services";
export { SearchProvider, useSearch, type SearchValue } from "./SearchProvider";
export { EmotionProvider, useEmotion } from "./EmotionProvider";
export type { HistoryEntry, SearchOptions } from "./store";
export type { AiSummary } from "./summary";
export type { EntityProfile } from "./entityProfile";
export { SearchView, type SearchViewProps } from "./SearchView";
export { SearchHome } from "./SearchHome";
export { FinanceView, MapsView } from "./OwnViews";
