import { BrowserPage } from "../components/browser/BrowserPage";
import { mountPage } from "./mount";
import "./browserPlugins";

// The root opens straight into the browser.
mountPage("index", <BrowserPage />);
