import { BrowserPage } from "../features/browser";
import { mountPage } from "./mount";
import "./browserPlugins";

mountPage("browser", <BrowserPage />);
