import { BrowserPage } from "../components/browser/BrowserPage";
import { mountPage } from "./mount";

mountPage("browser", <BrowserPage />);
