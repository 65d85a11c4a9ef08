import { BrowserPage } from "../features/browser";
import { mountPage } from "./mount";
import { browserProviders } from "./providers";
import "./browserPlugins";

// The root opens straight into the browser.
mountPage("index", <BrowserPage />, browserProviders);
