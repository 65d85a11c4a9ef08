import { BrowserPage } from "../components/browser/BrowserPage";
import { mountPage } from "./mount";
import "./browserPlugins";

mountPage("browser", <BrowserPage />);
