// The AI side panel and the agent cockpit in a real browser: the local-runtime probe against
// nothing, against servers that never answer and against a small Ollama-compatible server on
// loopback; a local page summary in the desktop shell with the cloud unreachable; the mission
// button. Run through `npm run e2e`.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { readFileSync } from "node:fs";
import { harness } from "./harness.mjs";

const h = harness();
const OLLAMA = "http://127.0.0.1:11434";
const LMSTUDIO = "http://127.0.0.1:1234";
const ARTICLE = readFileSync(
  new URL("../../fixtures/real/page-wikipedia-article-new-zealand.html", import.meta.url),
  "utf8",
);

// A loopback server for the panel's local-model requests. `handle` answers; `hang` accepts the
// connection and never answers. Requests reach it through the browser's request routing, so
// the fixed local-model ports need not be free on the test machine.
async function loopback(handle) {
  const requests = [];
  const sockets = new Set();
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      requests.push({ method: req.method, path: req.url, body });
      // Local servers answer page origins with CORS headers (Ollama's OLLAMA_ORIGINS).
      res.setHeader("Access-Control-Allow-Origin", "*");
      res.setHeader("Access-Control-Allow-Headers", "Content-Type");
      if (req.method === "OPTIONS") return res.end();
      if (handle) handle(req, body, res);
    });
  });
  server.on("connection", (s) => {
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    requests,
    close: () => {
      for (const s of sockets) s.destroy();
      return new Promise((r) => server.close(r));
    },
  };
}

const json = (res, value) => {
  res.setHeader("Content-Type", "application/json");
  res.end(JSON.stringify(value));
};

// The Ollama answers the panel relies on: "/api/tags" and a non-streamed "/api/chat".
const fakeOllama = (req, body, res) => {
  if (req.url === "/api/tags") {
    return json(res, {
      models: [
        {
          name: "qwen3:8b",
          size: 5_225_000_000,
          details: { family: "qwen3", parameter_size: "8B" },
        },
        { name: "llama3.2:3b", size: 2_019_000_000, details: { family: "llama" } },
      ],
    });
  }
  if (req.url === "/api/chat") {
    const { model, messages } = JSON.parse(body);
    const question = messages.at(-1).content.split("USER QUESTION: ").at(-1);
    return json(res, {
      model,
      message: { role: "assistant", content: `Answer from ${model} to: ${question}` },
      done: true,
    });
  }
  res.statusCode = 404;
  res.end();
};

// Sends the page's requests for a local-model port to `target` instead.
async function routePort(context, from, target) {
  await context.route(`${from}/**`, (route) =>
    route.continue({ url: route.request().url().replace(from, target) }),
  );
}

// The cloud origin is never reachable in these tests.
async function noCloud(context) {
  await context.route("https://cloud.tovren.invalid/**", (route) => route.abort("failed"));
}

async function openPanel(page) {
  await page.goto(h.url("/browser"));
  await page.getByTestId("omnibox").waitFor();
  await page.keyboard.press("Control+j");
  await page.getByTestId("ai-panel").waitFor();
}

const panelTab = (page, label) =>
  page.getByTestId("ai-panel").getByRole("tab", { name: label, exact: true }).click();

describe("local runtime probe", () => {
  it("settles on the built-in engine when nothing listens", async () => {
    await h.withPage(async (page, context) => {
      await context.route(`${OLLAMA}/**`, (r) => r.abort("connectionrefused"));
      await context.route(`${LMSTUDIO}/**`, (r) => r.abort("connectionrefused"));
      await noCloud(context);
      await openPanel(page);
      await page
        .getByTestId("panel-runtime")
        .getByText("offline-extractive · tovren-offline-textrank-v4")
        .waitFor({ timeout: 3000 });
    });
  });

  it("gives up on servers that never answer after their two time-outs", async () => {
    const hang = await loopback(null);
    try {
      await h.withPage(async (page, context) => {
        await routePort(context, OLLAMA, hang.origin);
        await routePort(context, LMSTUDIO, hang.origin);
        await noCloud(context);
        await openPanel(page);
        const started = Date.now();
        await page
          .getByTestId("panel-runtime")
          .getByText("tovren-offline-textrank-v4")
          .waitFor({ timeout: 6000 });
        const waited = Date.now() - started;
        // 1.4 s for Ollama, then 1.2 s for LM Studio; about 2.6 s in all.
        assert.ok(waited >= 2300, `settled after ${waited} ms, before both time-outs ran out`);
        assert.deepEqual(
          hang.requests.map((r) => r.path),
          ["/api/tags", "/v1/models"],
        );
      });
    } finally {
      await hang.close();
    }
  });
});

describe("with a local Ollama-compatible server", () => {
  it("lists its models and answers a local-mode question labelled with it", async () => {
    const ollama = await loopback(fakeOllama);
    try {
      await h.withPage(async (page, context) => {
        await routePort(context, OLLAMA, ollama.origin);
        await noCloud(context);
        await openPanel(page);
        await page.getByTestId("panel-runtime").getByText("ollama · qwen3:8b").waitFor();

        await panelTab(page, "Local AI");
        const models = page.getByTestId("model-list");
        await models.getByText("qwen3:8b").waitFor();
        assert.match(
          await models.innerText(),
          /4\.9 GB · qwen3[\s\S]*llama3\.2:3b[\s\S]*1\.9 GB · llama/,
        );
        await models.getByText("llama3.2:3b").click();

        await panelTab(page, "Read/PDF");
        await page.getByRole("switch", { name: "Local mode" }).check();
        const askField = page.getByPlaceholder("Ask 100% offline about this page/PDF...");
        await askField.fill("What is on this page?");
        await askField.press("Enter");
        const entry = page.getByTestId("chat-entry").first();
        await entry.getByText("Answer from llama3.2:3b to: What is on this page?").waitFor();
        assert.equal(
          await entry.getByTestId("engine").innerText(),
          "Local Ollama (llama3.2:3b @ 127.0.0.1:11434)".toUpperCase(),
        );
        const chat = ollama.requests.find((r) => r.path === "/api/chat");
        assert.equal(JSON.parse(chat.body).stream, false);
      });
    } finally {
      await ollama.close();
    }
  });
});

// The desktop shell's bridge: it answers the native page fetch with `html` when given, and
// hands the relay to the local model servers to the test (`__relay`, exposed by the test) as
// the native side would carry it out.
const SHELL = (html) => {
  window.__calls = [];
  Object.defineProperty(window, "__TOVREN__", {
    value: Object.freeze({
      invoke(command, args) {
        window.__calls.push([command, args]);
        if (command === "ghost_fetch_raw" && html) {
          return Promise.resolve({ finalUrl: args.url, html, cookiesDropped: 2, latencyMs: 40 });
        }
        if (command === "relay_local_model_native" && window.__relay) return window.__relay(args);
        if (command.endsWith("_tab_webview") || command.endsWith("_tab_webviews")) {
          return Promise.resolve(null);
        }
        return Promise.reject(`Command ${command} not found`);
      },
      on: () => () => {},
    }),
  });
};

describe("with the cloud unreachable in the desktop shell", () => {
  it("analyses the page from its local text with the extractive engine", async () => {
    await h.withPage(async (page, context) => {
      await context.addInitScript(SHELL, ARTICLE);
      await context.route(`${OLLAMA}/**`, (r) => r.abort("connectionrefused"));
      await context.route(`${LMSTUDIO}/**`, (r) => r.abort("connectionrefused"));
      await noCloud(context);
      await page.goto(h.url("/browser"));
      await page.getByTestId("omnibox").fill("en.wikipedia.org/wiki/New_Zealand");
      await page.getByTestId("omnibox").press("Enter");
      await page.keyboard.press("Control+j");
      await page.getByTestId("panel-runtime").getByText("tovren-offline-textrank-v4").waitFor();
      await page.getByRole("button", { name: "Analyse Page" }).click();
      const doc = page.getByTestId("document");
      await doc
        .getByText("Tovren In-RAM TextRank Engine (Zero Network Air-Gap)", { exact: false })
        .waitFor();
      assert.match(await doc.innerText(), /New Zealand/);
      assert.match(await page.getByTestId("summary").innerText(), /New Zealand/);
      const fetched = await page.evaluate(() =>
        window.__calls.filter(([c]) => c === "ghost_fetch_raw").map(([, a]) => a.url),
      );
      assert.ok(fetched.includes("https://en.wikipedia.org/wiki/New_Zealand"));
    });
  });
});

describe("in the desktop shell", () => {
  it("reaches a local Ollama through the native relay, never with the page's own fetch", async () => {
    const ollama = await loopback(fakeOllama);
    try {
      await h.withPage(async (page, context) => {
        await context.exposeFunction("__relay", async ({ url, method, body, timeoutMs }) => {
          const response = await fetch(url.replace(OLLAMA, ollama.origin), {
            method,
            body: body ?? undefined,
            signal: AbortSignal.timeout(timeoutMs),
          });
          return { status: response.status, body: await response.text() };
        });
        await context.addInitScript(SHELL, "");
        const direct = [];
        for (const origin of [OLLAMA, LMSTUDIO]) {
          await context.route(`${origin}/**`, (r) => {
            direct.push(r.request().url());
            return r.abort("connectionrefused");
          });
        }
        await noCloud(context);
        await openPanel(page);
        await page.getByTestId("panel-runtime").getByText("ollama · qwen3:8b").waitFor();
        await page.getByRole("switch", { name: "Local mode" }).check();
        const askField = page.getByPlaceholder("Ask 100% offline about this page/PDF...");
        await askField.fill("Anything local?");
        await askField.press("Enter");
        const entry = page.getByTestId("chat-entry").first();
        await entry.getByText("Answer from qwen3:8b to: Anything local?").waitFor();
        assert.equal(
          await entry.getByTestId("engine").innerText(),
          "Local Ollama (qwen3:8b @ 127.0.0.1:11434)".toUpperCase(),
        );
        const relayed = await page.evaluate(() =>
          window.__calls.filter(([c]) => c === "relay_local_model_native").map(([, a]) => a),
        );
        assert.deepEqual(
          relayed.map((r) => [r.method, r.url, r.timeoutMs]),
          [
            ["GET", `${OLLAMA}/api/tags`, 1400],
            ["POST", `${OLLAMA}/api/chat`, 120000],
          ],
        );
        assert.equal(JSON.parse(relayed[1].body).model, "qwen3:8b");
        assert.deepEqual(direct, []);
      });
    } finally {
      await ollama.close();
    }
  });
});

describe("agent cockpit", () => {
  it("keeps the mission button disabled for a directive of spaces", async () => {
    await h.withPage(async (page) => {
      await page.goto(h.url("/settings"));
      const launch = page.getByRole("button", { name: "Launch Autonomous Mission" });
      await launch.waitFor();
      assert.equal(await launch.isDisabled(), true);
      await page.getByPlaceholder("Describe the mission...").fill("     ");
      assert.equal(await launch.isDisabled(), true);
      await page.getByRole("button", { name: "Infrastructure Sweep" }).click();
      assert.equal(await launch.isDisabled(), false);
      await launch.click();
      await page.getByRole("button", { name: "Executing Swarm Mission..." }).waitFor();
      await page
        .getByTestId("swarm-console")
        .getByText("Mission complete", { exact: false })
        .waitFor();
      await page.getByText("143 tasks").waitFor();
    });
  });
});
