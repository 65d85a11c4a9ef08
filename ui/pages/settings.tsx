import { Cockpit } from "../features/settings";
import { mountPage } from "./mount";

mountPage("settings", <Cockpit />);
