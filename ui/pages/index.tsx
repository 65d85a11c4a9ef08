import { BrowserPage } from "../components/browser/BrowserPage";
import { mountPage } from "./mount";

// The root opens straight into the browser.
mountPage("index", <BrowserPage />);
