// Draws the search home, results, finance and maps views in the browser's search-mode tabs.
import { registerSearchView } from "../browser";
import { SearchView } from "./SearchView";

registerSearchView((ctx) => <SearchView {...ctx} />);
