// Password exports of other browsers and password managers, read locally into vault logins.
import type { Credential } from "../vault";
import { parseCsv } from "./csv";

export type PasswordCsvFormat =
  | "Unknown"
  | "Unrecognized CSV Header"
  | "Bitwarden Vault CSV"
  | "Mozilla Firefox Logins CSV"
  | "Apple Safari / 1Password CSV"
  | "Chrome / Brave / Edge Passwords CSV"
  | "Standard Browser CSV";

export interface PasswordCsvImport {
  format: PasswordCsvFormat;
  /** The new logins, in file order. */
  credentials: Credential[];
  /** Rows skipped because the login is already in the vault or earlier in the file. */
  duplicates: number;
  notice: string;
}

// Each column is the first header present of its aliases, in this order.
const ALIASES = {
  address: ["url", "login_uri", "website", "origin", "hostname", "domain"],
  user: ["username", "login_username", "user", "email", "login", "account"],
  password: ["password", "login_password", "secret", "pass"],
  name: ["name", "title", "service"],
  otp: ["login_totp", "otpauth", "totp", "otp", "twofactor"],
} as const;

function formatOf(header: readonly string[]): PasswordCsvFormat {
  const has = (name: string) => header.includes(name);
  if (has("login_uri") && has("login_password")) return "Bitwarden Vault CSV";
  if (has("httprealm") || has("formactionorigin")) return "Mozilla Firefox Logins CSV";
  if (has("otpauth") && has("title")) return "Apple Safari / 1Password CSV";
  if (has("name") && has("url") && has("password")) return "Chrome / Brave / Edge Passwords CSV";
  return "Standard Browser CSV";
}

/** Two logins are the same account when domain and user (without case) agree. */
function credentialKey(domain: string, username: string): string {
  return domain + "::" + username.toLowerCase();
}

function columnOf(header: readonly string[], aliases: readonly string[]): number {
  for (const alias of aliases) {
    const i = header.indexOf(alias);
    if (i >= 0) return i;
  }
  return -1;
}

/** The host name a login belongs to, lower-cased, without a leading "www." label. */
export function loginDomain(address: string | undefined, name: string | undefined): string {
  if (address !== undefined) {
    const trimmed = address.trim();
    const withScheme = /^https?:\/\//i.test(trimmed) ? trimmed : "https://" + trimmed;
    try {
      return new URL(withScheme).hostname.replace(/^www\./i, "").toLowerCase();
    } catch {
      return withScheme
        .replace(/^https?:\/\//i, "")
        .split("/")[0]!
        .toLowerCase();
    }
  }
  return name !== undefined ? name.toLowerCase() : "unknown.local";
}

function noticeFor(
  imported: number,
  duplicates: number,
  fileName: string,
  format: PasswordCsvFormat,
): string {
  if (imported > 0) {
    return `Imported ${imported} logins from ${format} (${duplicates} duplicates skipped) — 100% locally in RAM!`;
  }
  if (duplicates > 0) {
    return `All ${duplicates} logins in "${fileName}" (${format}) are already in your Keelstone Vault.`;
  }
  return `No new logins found in "${fileName}" (${format}). Expected columns like url,username,password.`;
}

/**
 * Reads a password export. Logins already in `existing` (same domain and user, the user compared
 * without case) or earlier in the file are counted as duplicates; the others come back as new
 * credentials stamped with `nowMs`.
 */
export function importPasswordCsv(
  csvText: string,
  fileName: string,
  existing: readonly Credential[] = [],
  nowMs: number = Date.now(),
): PasswordCsvImport {
  const rows = parseCsv(csvText);
  if (rows.length < 2) {
    return {
      format: "Unknown",
      credentials: [],
      duplicates: 0,
      notice: noticeFor(0, 0, fileName, "Unknown"),
    };
  }
  const header = rows[0]!.map((h) => h.trim().toLowerCase());
  const col = {
    address: columnOf(header, ALIASES.address),
    user: columnOf(header, ALIASES.user),
    password: columnOf(header, ALIASES.password),
    name: columnOf(header, ALIASES.name),
    otp: columnOf(header, ALIASES.otp),
  };
  if (col.password < 0 || (col.address < 0 && col.name < 0)) {
    const format = "Unrecognized CSV Header";
    return { format, credentials: [], duplicates: 0, notice: noticeFor(0, 0, fileName, format) };
  }
  const format = formatOf(header);
  const seen = new Set(
    (Array.isArray(existing) ? existing : []).map((c) =>
      credentialKey(String(c?.domain ?? ""), String(c?.username ?? "")),
    ),
  );
  const updatedAt = new Date(nowMs).toISOString();
  const credentials: Credential[] = [];
  let duplicates = 0;

  for (let r = 1; r < rows.length; r++) {
    const row = rows[r]!;
    // A field of only white space counts as absent; present values are kept as written.
    const cell = (i: number): string | undefined => {
      const v = i >= 0 ? row[i] : undefined;
      return v !== undefined && v.trim() !== "" ? v : undefined;
    };
    const password = cell(col.password);
    const address = cell(col.address);
    const name = cell(col.name);
    if (password === undefined || (address === undefined && name === undefined)) continue;
    const user = cell(col.user);
    const domain = loginDomain(address, name);
    const key = credentialKey(domain, user ?? "");
    if (seen.has(key)) {
      duplicates++;
      continue;
    }
    seen.add(key);
    const totpSecret = cell(col.otp);
    credentials.push({
      id: `cred-csv-${nowMs}-${r}`,
      domain,
      username: user ?? "account",
      secretPassword: password,
      ...(totpSecret !== undefined ? { totpSecret } : {}),
      passkeyBound: false,
      updatedAt,
    });
  }
  return {
    format,
    credentials,
    duplicates,
    notice: noticeFor(credentials.length, duplicates, fileName, format),
  };
}
