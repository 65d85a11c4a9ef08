import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { parseCsv } from "./csv";
import { importPasswordCsv, type PasswordCsvFormat } from "./passwordCsv";
import type { Credential } from "../vault";

const NOW = Date.UTC(2026, 11, 13, 12, 0, 0);
const fixture = (name: string) =>
  readFileSync(new URL(`../../../fixtures/real/${name}`, import.meta.url), "utf8");

describe("parseCsv", () => {
  it.each<[string, string, string[][]]>([
    [
      "BOM, quoted comma, doubled quote and CR LF",
      '\uFEFFurl,username,password\r\nhttps://a.example,"Doe, Jane","say ""hi"""\r\n',
      [
        ["url", "username", "password"],
        ["https://a.example", "Doe, Jane", 'say "hi"'],
      ],
    ],
    [
      "CR alone ends a row",
      "a,b\rc,d\r",
      [
        ["a", "b"],
        ["c", "d"],
      ],
    ],
    [
      "LF alone ends a row",
      "a,b\nc,d",
      [
        ["a", "b"],
        ["c", "d"],
      ],
    ],
    ["a last row without line end counts", "a\nb", [["a"], ["b"]]],
    ["blank rows are dropped", "a\n\n , \n,,\nb\n", [["a"], ["b"]]],
    ["line ends inside quotes stay in the field", '"x\r\ny",z\n', [["x\r\ny", "z"]]],
    ["a quote opens a quoted part mid-field", 'ab"c,d"e,f', [["abc,de", "f"]]],
    ["an empty quoted field", '"",x', [["", "x"]]],
    ["empty input", "", []],
  ])("%s", (_why, text, rows) => {
    expect(parseCsv(text)).toEqual(rows);
  });
});

describe("importPasswordCsv format labels", () => {
  it.each<[string, string, PasswordCsvFormat]>([
    [
      "Bitwarden",
      "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp\n,,login,Site,,,0,https://site.example,me,pw,",
      "Bitwarden Vault CSV",
    ],
    [
      "Firefox (httpRealm)",
      "url,username,password,httpRealm\nsite.example,me,pw,",
      "Mozilla Firefox Logins CSV",
    ],
    [
      "Firefox (formActionOrigin only)",
      "url,username,password,formActionOrigin\nsite.example,me,pw,",
      "Mozilla Firefox Logins CSV",
    ],
    [
      "Safari / 1Password",
      "Title,URL,Username,Password,Notes,OTPAuth\nSite,https://site.example,me,pw,,",
      "Apple Safari / 1Password CSV",
    ],
    [
      "Chrome",
      "name,url,username,password\nSite,https://site.example,me,pw",
      "Chrome / Brave / Edge Passwords CSV",
    ],
    ["other headers", "website,email,pass\nsite.example,me,pw", "Standard Browser CSV"],
    [
      "header names are trimmed and lower-cased",
      " NAME , Url ,Username, PASSWORD \nSite,https://site.example,me,pw",
      "Chrome / Brave / Edge Passwords CSV",
    ],
  ])("%s", (_why, csv, format) => {
    const r = importPasswordCsv(csv, "x.csv", [], NOW);
    expect(r.format).toBe(format);
    expect(r.credentials).toHaveLength(1);
  });

  it.each<[string, string]>([
    ["no password column", "url,username\nhttps://a.example,me"],
    ["neither an address nor a name column", "username,password\nme,pw"],
  ])("%s: nothing imported, header unrecognised", (_why, csv) => {
    expect(importPasswordCsv(csv, "odd.csv", [], NOW)).toEqual({
      format: "Unrecognized CSV Header",
      credentials: [],
      duplicates: 0,
      notice:
        'No new logins found in "odd.csv" (Unrecognized CSV Header). Expected columns like url,username,password.',
    });
  });

  it("a header alone is fewer than two rows: Unknown", () => {
    const r = importPasswordCsv("url,username,password\r\n", "empty.csv", [], NOW);
    expect(r.format).toBe("Unknown");
    expect(r.notice).toBe(
      'No new logins found in "empty.csv" (Unknown). Expected columns like url,username,password.',
    );
  });
});

describe("importPasswordCsv rows", () => {
  it("reads quoted fields into the right columns and builds the record", () => {
    const csv =
      '\uFEFFname,url,username,password,totp\r\nBank,"https://www.Bank.example/login?a=1,2","Doe, Jane","p""w,1",JBSWY3DPEHPK3PXP\r\n';
    const r = importPasswordCsv(csv, "chrome.csv", [], NOW);
    expect(r.credentials).toEqual([
      {
        id: `cred-csv-${NOW}-1`,
        domain: "bank.example",
        username: "Doe, Jane",
        secretPassword: 'p"w,1',
        totpSecret: "JBSWY3DPEHPK3PXP",
        passkeyBound: false,
        updatedAt: "2026-12-13T12:00:00.000Z",
      },
    ]);
    expect(Object.keys(r.credentials[0]!)).toEqual([
      "id",
      "domain",
      "username",
      "secretPassword",
      "totpSecret",
      "passkeyBound",
      "updatedAt",
    ]);
  });

  it.each<[string, string, string]>([
    ["bare host gets https", "Example.COM/path", "example.com"],
    ["only a leading www label goes", "https://www.www.example.com", "www.example.com"],
    ["user info is not the host", "dpbx@klivak.xb", "klivak.xb"],
    [
      "unparsable: text after the scheme up to the first slash",
      "https://exa mple.com/x",
      "exa mple.com",
    ],
    [
      "another scheme gets https in front, so its name reads as the host",
      "ftp://files.example",
      "ftp",
    ],
  ])("domain: %s", (_why, address, domain) => {
    const r = importPasswordCsv(`url,username,password\n"${address}",u,p`, "f.csv", [], NOW);
    expect(r.credentials[0]?.domain).toBe(domain);
  });

  it("without an address the name is the domain; without a user the account is 'account'", () => {
    const r = importPasswordCsv("name,url,username,password\nMy Router,,, pw ", "f.csv", [], NOW);
    expect(r.credentials[0]).toMatchObject({
      domain: "my router",
      username: "account",
      secretPassword: " pw ",
    });
    expect(r.credentials[0]).not.toHaveProperty("totpSecret");
  });

  it("skips rows without a password or without address and name, not counting them", () => {
    const csv =
      "name,url,username,password\n,,me,pw\nSite,https://a.example,me,   \nSite,https://b.example,me,x\n";
    const r = importPasswordCsv(csv, "f.csv", [], NOW);
    expect(r.credentials.map((c) => c.domain)).toEqual(["b.example"]);
    expect(r.duplicates).toBe(0);
  });

  it("the same domain and user twice in one file imports once and counts one duplicate", () => {
    const csv =
      "url,username,password\nhttps://a.example,Me,one\nhttps://www.a.example/login,me,two\nhttps://a.example,other,three";
    const r = importPasswordCsv(csv, "f.csv", [], NOW);
    expect(r.credentials.map((c) => [c.username, c.secretPassword])).toEqual([
      ["Me", "one"],
      ["other", "three"],
    ]);
    expect(r.duplicates).toBe(1);
    expect(r.notice).toBe(
      "Imported 2 logins from Standard Browser CSV (1 duplicates skipped) — 100% locally in RAM!",
    );
    expect(new Set(r.credentials.map((c) => c.id)).size).toBe(2);
  });

  it("logins already in the vault are duplicates; all of them gives the 'All' notice", () => {
    const existing: Credential[] = [
      {
        id: "cred_1",
        domain: "a.example",
        username: "ME",
        secretPassword: "x",
        passkeyBound: false,
        updatedAt: "",
      },
    ];
    const r = importPasswordCsv(
      "url,username,password\na.example,me,pw\n",
      "old.csv",
      existing,
      NOW,
    );
    expect(r.credentials).toEqual([]);
    expect(r.duplicates).toBe(1);
    expect(r.notice).toBe(
      'All 1 logins in "old.csv" (Standard Browser CSV) are already in your Keelstone Vault.',
    );
  });
});

describe("importPasswordCsv on real exports", () => {
  // Each export holds the same 11 usable logins; the rest have no password.
  it.each<[string, PasswordCsvFormat, string[]]>([
    [
      "passwords-chrome.csv",
      "Chrome / Brave / Edge Passwords CSV",
      [
        "mastodon.social",
        "twitter.com",
        "news.ycombinator.com",
        "ovh.com",
        "ovh.com",
        "onlinebanking.aib.ie",
        "afoqwdr.tx",
        "dpbx@klivak.xb",
        "mail.mnyfymt.ws",
        "dpbx@fner.ws",
        "nhysdo.wg",
      ],
    ],
    [
      "passwords-firefox.csv",
      "Mozilla Firefox Logins CSV",
      [
        "mastodon.social",
        "twitter.com",
        "news.ycombinator.com",
        "ovh.com",
        "ovh.com",
        "aib",
        "afoqwdr.tx",
        "klivak.xb",
        "mnyfymt.ws",
        "fner.ws",
        "space title",
      ],
    ],
    [
      "passwords-1password8.csv",
      "Apple Safari / 1Password CSV",
      [
        "afoqwdr.tx",
        "onlinebanking.aib.ie",
        "news.ycombinator.com",
        "ovh.com",
        "dpbx@klivak.xb",
        "dpbx@fner.ws",
        "mastodon.social",
        "mail.mnyfymt.ws",
        "twitter.com",
        "ovh.com",
        "nhysdo.wg",
      ],
    ],
  ])("%s", (file, format, domains) => {
    const r = importPasswordCsv(fixture(file), file, [], NOW);
    expect(r.format).toBe(format);
    expect(r.credentials.map((c) => c.domain)).toEqual(domains);
    expect(r.duplicates).toBe(0);
    // Passwords with commas, quotes and backslashes come through whole.
    expect(r.credentials.map((c) => c.secretPassword)).toContain("SoNEwvU,kJ%-cIKJ9[c#S;]jB");
    expect(r.credentials.map((c) => c.secretPassword)).toContain("9KVHnx:.S_S;cF`=CE@e\\p{v6");
    // Importing the same file again finds only duplicates.
    const again = importPasswordCsv(fixture(file), file, r.credentials, NOW);
    expect(again.credentials).toEqual([]);
    expect(again.duplicates).toBe(11);
  });
});
