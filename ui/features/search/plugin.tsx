// Draws the search home, results, finance and maps views in the browser's search-mode tabs, and
// drops the search session when the browser page wipes its session.
import { onSessionWipe, registerSearchView } from "../browser";
import { forgetSearchSession } from "./SearchProvider";
import { SearchView } from "./SearchView";

registerSearchView((ctx) => <SearchView {...ctx} />);
onSessionWipe(forgetSearchSession);
