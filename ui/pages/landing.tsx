import { PlaceholderPage } from "../components/pages/PlaceholderPage";
import { mountPage } from "./mount";

mountPage(
  "landing",
  <PlaceholderPage title="Download Tovren">Editions for every platform.</PlaceholderPage>,
);
