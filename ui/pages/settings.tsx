import { PlaceholderPage } from "../components/pages/PlaceholderPage";
import { mountPage } from "./mount";

mountPage(
  "settings",
  <PlaceholderPage title="Settings">Agents and skill playbooks.</PlaceholderPage>,
);
