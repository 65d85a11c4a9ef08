import { describe, expect, it } from "vitest";
import {
  base64Utf8,
  decodeJwt,
  digestHex,
  formatJson,
  generateKey,
  JWT_NEEDS_PARTS,
} from "./devlab";

const b64url = (s: string) => Buffer.from(s).toString("base64url");

describe("developer lab", () => {
  it.each([
    ["a plain word", "abc", { error: JWT_NEEDS_PARTS }],
    [
      "header and payload",
      `${b64url('{"alg":"HS256"}')}.${b64url('{"sub":"42","n":"é"}')}.sig`,
      { header: { alg: "HS256" }, payload: { sub: "42", n: "é" } },
    ],
    ["two parts are enough", `${b64url("{}")}.${b64url("[1]")}`, { header: {}, payload: [1] }],
  ])("decodes %s", (_why, token, want) => {
    expect(decodeJwt(token)).toEqual(want);
  });

  it("reports undecodable parts with the decode prefix", () => {
    const r = decodeJwt(`${b64url("{not json")}.x.y`);
    expect("error" in r && r.error.startsWith("JWT decode error: ")).toBe(true);
  });

  it("formats JSON, digests and Base64-encodes UTF-8", async () => {
    expect(formatJson('{"a":[1,2]}')).toBe('{\n  "a": [\n    1,\n    2\n  ]\n}');
    expect(() => formatJson("{")).toThrow();
    expect(await digestHex("SHA-256", "abc")).toBe(
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
    );
    expect((await digestHex("SHA-512", "abc")).slice(0, 16)).toBe("ddaf35a193617aba");
    expect(base64Utf8("é€")).toBe(Buffer.from("é€").toString("base64"));
  });

  it("generates a version-4 UUID and a 256-bit key", () => {
    const { uuid, keyHex } = generateKey();
    expect(uuid).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(keyHex).toMatch(/^[0-9a-f]{64}$/);
  });
});
