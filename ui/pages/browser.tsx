import { BrowserPage, startBrowserPage } from "../features/browser";
import { mountPage } from "./mount";
import { browserProviders } from "./providers";
import "./browserPlugins";

startBrowserPage();
mountPage("browser", <BrowserPage />, browserProviders);
