import { describe, expect, it } from "vitest";
import { findAutofillCredential } from "./autofill";

const creds = [
  { id: "1", domain: "mail.example.com" },
  { id: "2", domain: "example.org" },
  { id: "3", domain: "shop.example.net" },
];

describe("findAutofillCredential", () => {
  it.each<[string, string, string | null]>([
    ["same host", "https://mail.example.com/inbox", "1"],
    ["a leading www is ignored", "https://www.example.org/", "2"],
    ["a subdomain of a saved domain", "https://login.accounts.example.org/x", "2"],
    ["a parent domain of a saved one", "https://example.net/", "3"],
    ["host case does not matter", "HTTPS://WWW.EXAMPLE.ORG", "2"],
    ["only at a dot boundary", "https://badexample.org/", null],
    ["no match", "https://other.test/", null],
    ["not a URL", "example.org", null],
    ["no host", "about:blank", null],
  ])("%s", (_why, url, id) => {
    expect(findAutofillCredential(creds, url)?.id ?? null).toBe(id);
  });

  it("the first match wins and comes back as given", () => {
    const list = [{ domain: "a.example.com", extra: 1 }, { domain: "example.com" }];
    expect(findAutofillCredential(list, "https://example.com/")).toBe(list[0]);
  });
});
