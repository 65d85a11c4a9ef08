// Records the native commands answer with (and the cloud service mirrors). Keys are written in
// the order the native side writes them.

export interface SearchResult {
  id: string;
  title: string;
  url: string;
  description: string;
  engine: string;
  isEducational: boolean;
  isOfficial: boolean;
  hasExpertValidation: boolean;
  engagement: number;
  communityRating: number;
  hasAds: boolean;
  isSecure: boolean;
  trendScore: number;
  score: number;
  constitutionalScore: number;
  verificationStatus: string;
}

/** Records whose fields belong to the views that show them; passed through untouched. */
export type NewsArticle = Record<string, unknown>;
export type ImageResult = Record<string, unknown>;
export type VideoResult = Record<string, unknown>;
export type WebSource = Record<string, unknown>;
export type AiOverview = Record<string, unknown>;
export type PageInspection = Record<string, unknown>;
export type KnownBrowser = Record<string, unknown>;
export type ImportedBookmark = Record<string, unknown>;
export type Mv3Extension = Record<string, unknown>;

export interface PredictiveSuggestions {
  suggestions: string[];
  instantAnswer: string | null;
}

export interface NativeTabWebviewBounds {
  tabId: string;
  url: string;
  x: number;
  y: number;
  width: number;
  height: number;
  visible: boolean;
}

export interface NativeTelemetry {
  memoryMb: number;
  cpuUsagePercent: number;
  activeWebviews: number;
  os: string;
  arch: string;
  engine: string;
}

export interface ArenaStatus {
  capacityBytes: number;
  usedBytes: number;
  secretsStored: number;
  pinnedNonPageable: boolean;
  lockMechanism: string;
  zeroizationsCount: number;
}

export interface ShieldStatus {
  trackersBlocked: number;
  paramsStripped: number;
  dohQueries: number;
  activeFilterRules: number;
  engine: string;
}

export interface DohAnswer {
  name: string;
  recordType: number;
  ttl: number;
  data: string;
}

export interface DohResolution {
  ok: boolean;
  domain: string;
  provider: string;
  latencyMs: number;
  dnssecAuthenticated: boolean;
  blockedMalwareOrAd: boolean;
  answers: DohAnswer[];
  error?: string;
}

export interface DefaultBrowserRegistration {
  registered: boolean;
  openedOsSettings: boolean;
  message: string;
}

/** The native check carries every field; the page-side fallbacks only the last three named. */
export interface UpdateManifestCheck {
  currentVersion?: string;
  latestVersion: string;
  updateAvailable?: boolean;
  manifestSha256?: string;
  manifestBlake3?: string;
  pqAlgorithm: string;
  verified: boolean;
}

export interface GhostFetchResult {
  finalUrl: string;
  html: string;
  cookiesDropped: number;
  latencyMs: number;
}

export type Mv3LoadResult = { ok: true; extension: Mv3Extension } | { ok: false; error: string };

/** A local model server's answer through the native relay: its status and its body as text. */
export interface LocalRelayReply {
  status: number;
  body: string;
}
