// The pure functions the invoke entry can call, by name. Each entry loads its module only when
// called, so one missing or broken module never stops the others. Adapters here turn the entry's
// JSON-only arguments (base64 bytes, for example) into what the function takes.

type Fn = (...args: unknown[]) => unknown;
type Loader = () => Promise<Fn>;

// `from("../lib/address.ts", "isUrlLike")`: the named export of a module under ui/.
function from(path: string, name: string): Loader {
  return async () => {
    const mod = (await import(new URL(path, import.meta.url).href)) as Record<string, unknown>;
    const fn = mod[name];
    if (typeof fn !== "function") throw new Error(`${name} is not exported by ${path}`);
    return fn as Fn;
  };
}

export function bytesFromBase64(text: unknown): Uint8Array {
  if (typeof text !== "string") throw new Error("expected base64 text");
  return new Uint8Array(Buffer.from(text, "base64"));
}

// Wraps a loader so that the arguments at `positions` arrive as bytes instead of base64 text.
function withBytes(loader: Loader, positions: number[]): Loader {
  return async () => {
    const fn = await loader();
    return (...args: unknown[]) =>
      fn(...args.map((a, i) => (positions.includes(i) ? bytesFromBase64(a) : a)));
  };
}

export const registry: Record<string, Loader> = {
  // Address field and phishing rating.
  isUrlLike: from("../lib/address.ts", "isUrlLike"),
  normalizeAddress: from("../lib/address.ts", "normalizeAddress"),
  cleanTrackingUrl: from("../lib/address.ts", "cleanTrackingUrl"),
  assessPhishing: from("../lib/phishing.ts", "assessPhishing"),
  // Search.
  autocorrectQuery: from("../features/search/autocorrect.ts", "autocorrectQuery"),
  classifyQueryDomain: from("../features/search/queryDomain.ts", "classifyQueryDomain"),
  instantAnswer: from("../features/search/instantAnswer.ts", "instantAnswer"),
  normalizeResults: from("../features/search/normalize.ts", "normalizeResults"),
  // Ghost view.
  decodeHtmlText: from("../features/ghost/disarm.ts", "decodeHtmlText"),
  stripHtml: from("../features/ghost/disarm.ts", "stripHtml"),
  safeUrl: from("../features/ghost/disarm.ts", "safeUrl"),
  disarmDocument: from("../features/ghost/disarm.ts", "disarmDocument"),
  // Import and vault.
  importPasswordCsv: from("../features/import/passwordCsv.ts", "importPasswordCsv"),
  importBookmarkFile: from("../features/import/bookmarkFile.ts", "importBookmarkFile"),
  totpCode: from("../features/vault/totp.ts", "totpCode"),
  syncPhraseFromBytes: withBytes(from("../features/vault/phrase.ts", "syncPhraseFromBytes"), [0]),
  findAutofillCredential: from("../features/vault/autofill.ts", "findAutofillCredential"),
  // Settings and side panel.
  skillToMarkdown: from("../features/settings/skills.ts", "skillToMarkdown"),
  skillFromMarkdown: from("../features/settings/skills.ts", "skillFromMarkdown"),
  extractiveSummary: from("../features/sidepanel/extractive.ts", "extractiveSummary"),
  // Studio, wallet.
  imageMetadataReport: withBytes(
    from("../features/studio/metadata.ts", "imageMetadataReport"),
    [0],
  ),
  qrMatrix: from("../features/studio/qr.ts", "qrMatrix"),
  noteFileName: from("../features/studio/notes.ts", "noteFileName"),
  vickreyClearing: from("../features/wallet/ledger.ts", "vickreyClearing"),
  ledgerTick: from("../features/wallet/ledger.ts", "ledgerTick"),
};
