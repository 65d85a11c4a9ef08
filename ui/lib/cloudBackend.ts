// The optional cloud backend (accounts, document store, file storage, functions). Nothing in
// the desktop program depends on it: without a usable configuration the pages run standalone.

export interface BackendConfig {
  apiKey: string;
  authDomain: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
}

export interface BackendHandles {
  app: unknown;
  auth: unknown;
  db: unknown;
  storage: unknown;
  functions: unknown;
}

export interface BackendState extends BackendHandles {
  standalone: boolean;
}

export type BackendInitializer = (config: BackendConfig) => BackendHandles;

/** The web configuration compiled into the pages. Empty: this build runs standalone. */
export const BACKEND_CONFIG: BackendConfig = {
  apiKey: "",
  authDomain: "",
  projectId: "",
  storageBucket: "",
  messagingSenderId: "",
  appId: "",
};

export const STANDALONE: BackendState = {
  standalone: true,
  app: null,
  auth: null,
  db: null,
  storage: null,
  functions: null,
};

/** A key that is obviously a placeholder or a stringified nothing is not worth trying. */
export function isPlausibleBackendConfig(config: BackendConfig): boolean {
  const key: unknown = config.apiKey;
  return (
    typeof key === "string" &&
    key.length > 10 &&
    key !== "undefined" &&
    key !== "null" &&
    !key.includes("your_")
  );
}

let pageState: BackendState | undefined;

/** Initialises the backend once per page load; any failure leaves the page standalone. */
export function initCloudBackend(
  config: BackendConfig,
  initializer: BackendInitializer | undefined,
): BackendState {
  if (pageState) return pageState;
  pageState = STANDALONE;
  if (initializer && isPlausibleBackendConfig(config)) {
    try {
      pageState = { standalone: false, ...initializer(config) };
    } catch {
      pageState = STANDALONE;
    }
  }
  return pageState;
}
