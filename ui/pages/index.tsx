import { BrowserPage } from "../features/browser";
import { mountPage } from "./mount";
import "./browserPlugins";

// The root opens straight into the browser.
mountPage("index", <BrowserPage />);
