// Draws the search home, results, finance and maps views in the browser's search-mode tabs,
// hears of each search the page records before the page renders, and drops the search session
// when the browser page wipes its session.
import {
  getBrowserState,
  onSessionWipe,
  registerSearchView,
  selectActiveTab,
  subscribeBrowser,
} from "../browser";
import { forgetSearchSession } from "./SearchProvider";
import { requestRun, SearchView } from "./SearchView";

registerSearchView((ctx) => <SearchView {...ctx} />);
onSessionWipe(forgetSearchSession);
subscribeBrowser(() => {
  const s = getBrowserState();
  const tab = selectActiveTab(s);
  if (tab?.mode !== "search") return;
  requestRun({ searchRun: s.searchRun, query: tab.query, appView: tab.appView });
});
