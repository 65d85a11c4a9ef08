import { BrowserPage } from "../features/browser";
import { mountPage } from "./mount";
import { browserProviders } from "./providers";
import "./browserPlugins";

mountPage("browser", <BrowserPage />, browserProviders);
