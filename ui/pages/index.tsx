import { BrowserPage, startBrowserPage } from "../features/browser";
import { mountPage } from "./mount";
import { browserProviders } from "./providers";
import "./browserPlugins";

// The root opens straight into the browser.
startBrowserPage();
mountPage("index", <BrowserPage />, browserProviders);
