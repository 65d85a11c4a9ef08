// What a query is about, from its words (and a short description of it when one is known). The
// results page tints itself with the domain's colour and the dossier picks its templates by it.

export type QueryDomain =
  | "word"
  | "medicine"
  | "science"
  | "company"
  | "fashion_brand"
  | "music_artist"
  | "institution"
  | "person"
  | "general";

export interface DomainInfo {
  label: string;
  chip: string;
  color: string;
}

export const DOMAIN_INFO: Record<QueryDomain, DomainInfo> = {
  person: { label: "Person & Visionary", chip: "PERSON INTELLIGENCE", color: "#6366f1" },
  company: { label: "Company & Enterprise", chip: "CORPORATE INTELLIGENCE", color: "#06b6d4" },
  medicine: { label: "Medicine & Healthcare", chip: "BIOMEDICAL INTELLIGENCE", color: "#f43f5e" },
  science: { label: "Science & Cosmos", chip: "SCIENTIFIC INTELLIGENCE", color: "#f59e0b" },
  word: { label: "Lexicon & Concept", chip: "LEXICAL INTELLIGENCE", color: "#10b981" },
  music_artist: { label: "Musical Luminary", chip: "ARTISTIC INTELLIGENCE", color: "#ec4899" },
  fashion_brand: {
    label: "Maison & Haute Couture",
    chip: "HAUTE COUTURE INTELLIGENCE",
    color: "#d946ef",
  },
  institution: {
    label: "Global Institution",
    chip: "INSTITUTIONAL INTELLIGENCE",
    color: "#0ea5e9",
  },
  general: { label: "Knowledge Dossier", chip: "KNOWLEDGE SPHERE", color: "#8b5cf6" },
};

const DEFINITION_START =
  /^(define|definition of|meaning of|what does|synonyms? for|etymology of|translate|explain)(\s|$)/;

interface DomainWords {
  domain: QueryDomain;
  query: string[];
  description: string[];
}

// Tested in this order: the first domain whose words appear in the query or the description wins.
const DOMAINS: DomainWords[] = [
  {
    domain: "word",
    query: words(
      "arbitrage|liquidity|inflation|deflation|stagflation|recession|amortization|" +
        "depreciation|dividend|leverage|compound interest|equity|hedging|collateral|" +
        "derivative|opportunity cost|supply and demand|philosophy|concept|ethics|" +
        "democracy|capitalism|socialism|irony|metaphor|nostalgia|serendipity|epistemology|" +
        "existentialism|paradigm|utilitarianism|nihilism|synonym|antonym|idiom|etymology|" +
        "pronunciation",
    ),
    description: words(
      "word|term|concept|definition|noun|verb|adjective|adverb|idiom|expression|phrase|" +
        "economic indicator|financial instrument|philosophical",
    ),
  },
  {
    domain: "medicine",
    query: words(
      "drug|drugs|vaccine|vaccines|therapy|clinical trial|clinical trials|disease|" +
        "symptom|symptoms|treatment|cancer|diabetes|medicine|medication|antibiotic|" +
        "antibiotics|infection|surgery|pharmaceutical|dosage|side effects|insulin|covid|" +
        "hypertension|vitamin|ibuprofen|paracetamol|acetaminophen|aspirin|syndrome|" +
        "diagnosis|pandemic|chemotherapy|vaccination|virus|allergy|migraine|asthma|" +
        "alzheimer|dementia|cardiology|oncology|pediatrics|prescription",
    ),
    description: words(
      "medication|drug|disease|medical|vaccine|disorder|infection|therapy|syndrome|" +
        "pharmaceutical|condition|treatment",
    ),
  },
  {
    domain: "science",
    query: words(
      "physics|quantum|relativity|astronomy|astrophysics|galaxy|planet|black hole|" +
        "universe|cosmos|nebula|supernova|telescope|photosynthesis|chemistry|molecule|" +
        "atom|atoms|dna|gene|genetics|evolution|biology|algorithm|algorithms|computer|" +
        "computing|programming|software|neural network|machine learning|" +
        "artificial intelligence|ai|python|javascript|rust|semiconductor|gravity|electron|" +
        "photon|theorem|mathematics|calculus|climate|ecosystem|thermodynamics|" +
        "neuroscience|geology|volcano|laser|robotics|blockchain|cryptography",
    ),
    description: words(
      "physical phenomenon|scientific|chemical element|chemical compound|planet|galaxy|" +
        "star|programming language|branch of|field of study|theory|particle|algorithm|" +
        "software|process",
    ),
  },
  {
    domain: "company",
    query: words(
      "apple|microsoft|google|alphabet|amazon|tesla|nvidia|nvda|aapl|msft|tsla|googl|" +
        "amzn|meta|facebook|samsung|toyota|netflix|ibm|intel|amd|oracle|openai|anthropic|" +
        "spacex|walmart|berkshire|inc|corp|corporation|company|ltd|llc|plc|gmbh|stock|" +
        "stocks|shares|market cap|earnings|ipo|ticker|revenue|startup|enterprise|" +
        "conglomerate|subsidiary|headquarters",
    ),
    description: words(
      "company|corporation|manufacturer|conglomerate|multinational|business|enterprise|" +
        "retailer|automaker|technology company|holding|firm",
    ),
  },
  {
    domain: "fashion_brand",
    query: words(
      "chanel|dior|gucci|prada|hermes|hermès|louis vuitton|versace|balenciaga|fendi|" +
        "valentino|givenchy|armani|burberry|saint laurent|ysl|haute couture|couture|" +
        "fashion house|maison|runway|fashion|fashion week|atelier|luxury brand",
    ),
    description: words(
      "fashion house|fashion brand|luxury fashion|couture|fashion designer|luxury goods|" +
        "clothing brand",
    ),
  },
  {
    domain: "music_artist",
    query: words(
      "singer|rapper|band|album|albums|song|songs|musician|concert|tour|discography|" +
        "lyrics|music|guitarist|composer|orchestra|symphony|grammy|hip hop|pop star|" +
        "spotify|billboard|beyonce|beyoncé|drake|rihanna|adele|beatles|mozart|beethoven",
    ),
    description: words(
      "singer|rapper|band|musician|songwriter|composer|music group|record producer|" +
        "guitarist|pianist|vocalist",
    ),
  },
  {
    domain: "institution",
    query: words(
      "university|college|institute|united nations|nato|unesco|unicef|world bank|imf|" +
        "museum|foundation|ministry|government|federal reserve|central bank|parliament|" +
        "supreme court|academy|nasa|cern|european union|world health organization|" +
        "red cross|harvard|oxford|stanford|mit",
    ),
    description: words(
      "university|organization|organisation|agency|institution|museum|college|" +
        "intergovernmental|research institute|public body|central bank",
    ),
  },
  {
    domain: "person",
    query: words(
      "founder|ceo|author|who is|who was|biography|born|president|actor|actress|" +
        "scientist|inventor|artist|philosopher|wife|husband|net worth|elon musk|musk|" +
        "einstein|newton|obama|bezos|bill gates|zuckerberg|taylor swift|oprah|messi|" +
        "ronaldo|shakespeare|gandhi|curie|darwin|lincoln|da vinci|buffett|nadella|" +
        "dicaprio",
    ),
    description: words(
      "politician|actor|actress|businessman|businesswoman|entrepreneur|physicist|" +
        "scientist|writer|author|footballer|player|philanthropist|president|born|investor|" +
        "engineer|inventor|painter|poet|chemist|mathematician|philosopher|journalist",
    ),
  },
];

// Phrases separated by "|".
function words(text: string): string[] {
  return text.split("|");
}

function escape(word: string): string {
  return word.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

// Whole words only: "ai" must not match "paint", "inc" must not match "since".
function wordSet(words: string[]): RegExp {
  return new RegExp(
    `(^|[^\\p{L}\\p{N}])(${words.map(escape).join("|")})(?=$|[^\\p{L}\\p{N}])`,
    "u",
  );
}

const COMPILED = DOMAINS.map((d) => ({
  domain: d.domain,
  query: wordSet(d.query),
  description: wordSet(d.description),
}));

/** The domain of a query: one of the ids above ("general" when nothing fits). */
export function classifyQueryDomain(query: string, description?: string): QueryDomain {
  const q = String(query ?? "")
    .toLowerCase()
    .trim();
  const desc = typeof description === "string" ? description.toLowerCase() : "";
  if (DEFINITION_START.test(q)) return "word";
  for (const d of COMPILED) {
    if (d.query.test(q) || (desc && d.description.test(desc))) return d.domain;
  }
  if (/^\p{L}{2,28}$/u.test(q)) return "word";
  return "general";
}
