// The images, videos, news and web-sources modes, and the dictionary card. Each fetches when
// shown and when the query changes, and drops answers for an earlier query.
import { useState } from "react";
import { fetchImages, fetchTovrenNews, fetchVideos, fetchWebSources } from "../../bridge/commands";
import { speakText } from "../../bridge/media";
import { isRecord } from "../../bridge/cloud";
import { askCloud } from "./cloud";
import { dictionaryTerm } from "./aggregator";
import { OutLink } from "./host";
import { Badge, Card } from "./ResultCards";
import { searchServices } from "./services";
import { plainText } from "./text";
import { useQueryData } from "./useQueryData";

type Rec = Record<string, unknown>;
const text = (v: unknown): string =>
  typeof v === "string" ? v : typeof v === "number" ? String(v) : "";
const records = (v: unknown): Rec[] => (Array.isArray(v) ? v.filter(isRecord) : []);

function Empty({ children }: { children: string }) {
  return <p className="py-10 text-center text-sm opacity-70">{children}</p>;
}

function Placeholders({ count, className }: { count: number; className: string }) {
  return (
    <>
      {Array.from({ length: count }, (_, i) => (
        <div
          key={i}
          data-testid="placeholder"
          className={`animate-pulse rounded-xl bg-border/60 ${className}`}
        />
      ))}
    </>
  );
}

// ---- images -----------------------------------------------------------------------------------

export function ImagesView({ query }: { query: string }) {
  const { data, loading } = useQueryData(query, fetchImages);
  const [viewing, setViewing] = useState<Rec | null>(null);
  if (!query.trim()) return <Empty>Enter a search query to discover verified visual media.</Empty>;
  const images = records(data).filter((i) => text(i.url));
  return (
    <div data-testid="images-view" className="flex flex-col gap-3">
      <h3 className="text-xl font-bold">
        Visual Intelligence Archive: <span className="text-primary">“{query}”</span>
      </h3>
      <div className="flex gap-2">
        <Badge>100% Ad-Free Provenance</Badge>
        <Badge className="bg-primary/10 text-primary">{images.length + " Verified Media"}</Badge>
      </div>
      <div className="grid grid-cols-2 gap-2 sm:grid-cols-3 lg:grid-cols-5">
        {loading ? (
          <Placeholders count={15} className="aspect-square" />
        ) : (
          images.map((img) => (
            <button
              key={text(img.id) + text(img.url)}
              type="button"
              className="overflow-hidden rounded-xl border border-border"
              onClick={() => setViewing(img)}
            >
              <img
                src={text(img.url)}
                alt={text(img.title)}
                loading="lazy"
                referrerPolicy="no-referrer"
                className="aspect-square w-full object-cover"
              />
            </button>
          ))
        )}
      </div>
      {viewing && (
        <div
          role="dialog"
          aria-label={text(viewing.title) || "Image"}
          className="fixed inset-0 z-50 flex items-center justify-center bg-black/80 p-6"
          onClick={() => setViewing(null)}
        >
          <div className="max-h-full max-w-4xl" onClick={(e) => e.stopPropagation()}>
            <img
              src={text(viewing.url)}
              alt={text(viewing.title)}
              referrerPolicy="no-referrer"
              className="max-h-[75vh] rounded-xl"
            />
            <div className="mt-2 flex items-center justify-between text-white">
              <span>{text(viewing.title)}</span>
              <div className="flex gap-3">
                <OutLink href={text(viewing.sourceUrl) || text(viewing.url)} className="underline">
                  Source
                </OutLink>
                <button type="button" onClick={() => setViewing(null)}>
                  Close
                </button>
              </div>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}

// ---- videos -----------------------------------------------------------------------------------

const PLAYER_ALLOW =
  "accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture; web-share";

export function VideosView({ query }: { query: string }) {
  const { data, loading } = useQueryData(query, fetchVideos);
  const [playing, setPlaying] = useState<Rec | null>(null);
  if (!query.trim()) {
    return (
      <Empty>Enter a search query to discover verified video documentaries and lectures.</Empty>
    );
  }
  const videos = records(data).filter((v) => text(v.url));
  return (
    <div data-testid="videos-view" className="flex flex-col gap-3">
      <h3 className="text-xl font-bold">
        Motion &amp; Video Intelligence: <span className="text-primary">“{query}”</span>
      </h3>
      <div>
        <Badge>Ad-Free Playback</Badge>
      </div>
      <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3">
        {loading ? (
          <Placeholders count={6} className="h-56" />
        ) : (
          videos.map((v) => (
            <Card key={text(v.id) + text(v.url)} className="flex flex-col gap-2 p-2">
              <img
                src={text(v.thumbnail)}
                alt=""
                loading="lazy"
                referrerPolicy="no-referrer"
                className="aspect-video w-full rounded-lg object-cover"
              />
              <p className="font-semibold">{text(v.title)}</p>
              <p className="text-xs opacity-70">{text(v.channel) || text(v.source)}</p>
              <div className="flex flex-wrap gap-2 text-xs">
                {text(v.embedUrl) && (
                  <button
                    type="button"
                    className="rounded-lg bg-primary px-2 py-1 font-semibold text-white"
                    onClick={() => setPlaying(v)}
                  >
                    Play In-App
                  </button>
                )}
                <OutLink href={text(v.url)} className="rounded-lg border border-border px-2 py-1">
                  {"Open on " + (text(v.source) || "source")}
                </OutLink>
              </div>
            </Card>
          ))
        )}
      </div>
      {playing && (
        <div
          role="dialog"
          aria-label={text(playing.title) || "Video"}
          className="fixed inset-0 z-50 flex items-center justify-center bg-black/80 p-6"
        >
          <div className="w-full max-w-4xl">
            <iframe
              title={text(playing.title) || "Video player"}
              src={text(playing.embedUrl)}
              allow={PLAYER_ALLOW}
              allowFullScreen
              referrerPolicy="strict-origin-when-cross-origin"
              className="aspect-video w-full rounded-xl"
            />
            <div className="mt-2 flex justify-between text-white">
              <OutLink href={text(playing.url)} className="underline">
                Watch on origin platform
              </OutLink>
              <button type="button" onClick={() => setPlaying(null)}>
                Close
              </button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}

// ---- news -------------------------------------------------------------------------------------

export function NewsView({ query }: { query: string }) {
  const { data, loading } = useQueryData(query, fetchTovrenNews);
  if (!query.trim()) {
    return <Empty>Enter a search query to pull real-time global news wire dispatches.</Empty>;
  }
  const news = records(data).filter((n) => text(n.url));
  return (
    <div data-testid="news-view" className="flex flex-col gap-3">
      <h3 className="text-xl font-bold">Live Global News Wire</h3>
      <p className="text-sm opacity-70">
        {"Unfiltered real-time dispatches aggregated across international news feeds for " + query}
      </p>
      <div className="grid gap-3 md:grid-cols-2">
        {loading ? (
          <Placeholders count={6} className="h-32" />
        ) : (
          news.map((n) => (
            <Card key={text(n.id) + text(n.url)} className="flex flex-col gap-1">
              <div className="flex justify-between text-xs opacity-70">
                <span>{text(n.source)}</span>
                <span>{text(n.date)}</span>
              </div>
              <p className="font-semibold">{text(n.title)}</p>
              <p className="line-clamp-3 text-sm opacity-80">{plainText(text(n.description))}</p>
              <OutLink href={text(n.url)} title={text(n.title)} className="text-sm text-primary">
                Open Dispatch →
              </OutLink>
            </Card>
          ))
        )}
      </div>
    </div>
  );
}

// ---- web sources ------------------------------------------------------------------------------

const SOURCE_FILTERS = [
  "Scientific Preprint",
  "Clinical Study",
  "Code Repository",
  "Tech Discourse",
  "Linked Open Data",
];

export function WebSourcesView({ query }: { query: string }) {
  const { data, loading } = useQueryData(query, fetchWebSources);
  const [filter, setFilter] = useState<string | null>(null);
  if (!query.trim()) {
    return (
      <Empty>
        Enter a search query to inspect verified academic, clinical, and developer repositories.
      </Empty>
    );
  }
  const sources = records(data);
  const matches = (s: Rec, f: string) => text(s.category).toLowerCase().includes(f.toLowerCase());
  const shown = filter ? sources.filter((s) => matches(s, filter)) : sources;
  const chip = (active: boolean) =>
    `rounded-full border px-3 py-1 text-xs ${active ? "border-primary bg-primary/15 text-primary" : "border-border"}`;
  return (
    <div data-testid="web-sources-view" className="flex flex-col gap-3">
      <h3 className="text-xl font-bold">Verified Universal Web &amp; Academic Sources</h3>
      <p className="text-sm opacity-70">
        {"Cross-corroborated intelligence aggregated across ArXiv, PubMed, GitHub, Hacker News & Wikidata for " +
          query}
      </p>
      <div className="flex gap-2">
        <Badge>100% AD-FREE &amp; KEELSTONE</Badge>
        <Badge className="bg-primary/10 text-primary">{sources.length + " Verified Records"}</Badge>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <span className="text-xs opacity-70">Filter Source:</span>
        <button type="button" className={chip(filter === null)} onClick={() => setFilter(null)}>
          All Networks ({sources.length})
        </button>
        {SOURCE_FILTERS.map((f) => (
          <button key={f} type="button" className={chip(filter === f)} onClick={() => setFilter(f)}>
            {f} ({sources.filter((s) => matches(s, f)).length})
          </button>
        ))}
      </div>
      <div className="grid gap-3 md:grid-cols-2">
        {loading ? (
          <Placeholders count={6} className="h-32" />
        ) : (
          shown.map((s) => (
            <Card key={text(s.id) + text(s.url)} className="flex flex-col gap-1">
              <div className="flex items-center justify-between text-xs">
                <Badge className="bg-primary/10 text-primary">{text(s.badge)}</Badge>
                <span className="font-semibold text-emerald-600">
                  {"Trust " + text(s.trustScore) + "%"}
                </span>
              </div>
              <p className="font-semibold">{text(s.name)}</p>
              <p className="text-xs opacity-60">{text(s.category)}</p>
              <p className="line-clamp-3 text-sm opacity-80">{text(s.description)}</p>
              <OutLink href={text(s.url)} title={text(s.name)} className="text-sm text-primary">
                Inspect Primary Source →
              </OutLink>
            </Card>
          ))
        )}
      </div>
    </div>
  );
}

// ---- dictionary -------------------------------------------------------------------------------

export interface DictionaryEntry {
  term: string;
  phonetic: string;
  audioUrl: string;
  summary: string;
  etymology: string;
  meanings: { partOfSpeech: string; definitions: string[] }[];
  synonyms: string[];
  antonyms: string[];
}

const strings = (v: unknown): string[] =>
  Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : [];

/** A dictionary entry from the cloud, else from the free dictionary API; null when neither has one. */
export async function lookUpDictionary(query: string): Promise<DictionaryEntry | null> {
  try {
    const cloud = await askCloud("/api/dictionary?q=" + encodeURIComponent(query));
    if (cloud.ok && isRecord(cloud.body) && cloud.body.found === true) {
      const b = cloud.body;
      const entry = isRecord(b.entry) ? b.entry : b;
      return {
        term: text(entry.term) || query,
        phonetic: text(entry.phonetic),
        audioUrl: text(entry.audioUrl),
        summary: text(entry.summary) || text(entry.plainSummary),
        etymology: text(entry.etymology),
        meanings: records(entry.meanings).map((m) => ({
          partOfSpeech: text(m.partOfSpeech),
          definitions: strings(m.definitions).length
            ? strings(m.definitions)
            : records(m.definitions).map((d) => text(d.definition)),
        })),
        synonyms: strings(entry.synonyms),
        antonyms: strings(entry.antonyms),
      };
    }
  } catch {
    // the free dictionary below
  }
  const word = dictionaryTerm(query).toLowerCase();
  if (!word) return null;
  try {
    const response = await fetch(
      searchServices().dictionary + "/api/v2/entries/en/" + encodeURIComponent(word),
      { signal: AbortSignal.timeout(6_000) },
    );
    if (!response.ok) return null;
    const entry = records(await response.json())[0];
    if (!entry) return null;
    const meanings = records(entry.meanings);
    const phonetics = records(entry.phonetics);
    const firstDefinition = text(records(meanings[0]?.definitions)[0]?.definition);
    const synonyms = new Set<string>();
    const antonyms = new Set<string>();
    for (const m of meanings) {
      strings(m.synonyms).forEach((s) => synonyms.add(s));
      strings(m.antonyms).forEach((s) => antonyms.add(s));
      for (const d of records(m.definitions)) {
        strings(d.synonyms).forEach((s) => synonyms.add(s));
        strings(d.antonyms).forEach((s) => antonyms.add(s));
      }
    }
    return {
      term: text(entry.word) || word,
      phonetic: text(entry.phonetic) || phonetics.map((p) => text(p.text)).find(Boolean) || "",
      audioUrl: phonetics.map((p) => text(p.audio)).find(Boolean) ?? "",
      summary: firstDefinition,
      etymology: text(entry.origin),
      meanings: meanings.slice(0, 3).map((m) => ({
        partOfSpeech: text(m.partOfSpeech),
        definitions: records(m.definitions)
          .map((d) => text(d.definition))
          .filter(Boolean)
          .slice(0, 3),
      })),
      synonyms: [...synonyms].slice(0, 6),
      antonyms: [...antonyms].slice(0, 6),
    };
  } catch {
    return null;
  }
}

function pronounce(entry: DictionaryEntry) {
  if (entry.audioUrl) {
    void new Audio(entry.audioUrl).play().catch(() => {});
    return;
  }
  try {
    const synth = window.speechSynthesis;
    synth.cancel();
    const u = new SpeechSynthesisUtterance(entry.term);
    u.lang = "en-US";
    u.rate = 0.92;
    synth.speak(u);
  } catch {
    speakText(entry.term);
  }
}

export function DictionaryCard({ query, forced = false }: { query: string; forced?: boolean }) {
  const { data, loading } = useQueryData(query, lookUpDictionary);
  if (loading) {
    return forced ? (
      <Card testId="dictionary-card" className="animate-pulse">
        <p className="text-sm opacity-70">
          {"Looking up dictionary definition, etymology & multilingual translations for “" +
            query +
            "”..."}
        </p>
      </Card>
    ) : null;
  }
  if (!data) {
    return forced ? (
      <Card testId="dictionary-card">
        <p className="text-sm opacity-70">{"No dictionary entry was found for “" + query + "”."}</p>
      </Card>
    ) : null;
  }
  return (
    <Card testId="dictionary-card">
      <div className="flex items-center gap-3">
        <h3 className="text-2xl font-bold">{data.term}</h3>
        {data.phonetic && <span className="opacity-70">{data.phonetic}</span>}
        <button
          type="button"
          aria-label="Pronounce"
          className="rounded-full border border-border px-2"
          onClick={() => pronounce(data)}
        >
          🔊
        </button>
      </div>
      {data.summary && <p className="mt-2">{data.summary}</p>}
      {data.meanings.map((m, i) => (
        <div key={i} className="mt-2 text-sm">
          <p className="font-semibold italic">{m.partOfSpeech}</p>
          <ol className="list-decimal pl-5">
            {m.definitions.map((d, j) => (
              <li key={j}>{d}</li>
            ))}
          </ol>
        </div>
      ))}
      {data.etymology && <p className="mt-2 text-sm opacity-80">Etymology: {data.etymology}</p>}
      {data.synonyms.length > 0 && (
        <p className="mt-1 text-sm">Synonyms: {data.synonyms.join(", ")}</p>
      )}
      {data.antonyms.length > 0 && (
        <p className="mt-1 text-sm">Antonyms: {data.antonyms.join(", ")}</p>
      )}
    </Card>
  );
}
