import { PlaceholderPage } from "../components/pages/PlaceholderPage";
import { mountPage } from "./mount";

mountPage(
  "ghost",
  <PlaceholderPage title="Air-Gap Ghost Reader">
    Pages open here disarmed: no scripts, no cookies.
  </PlaceholderPage>,
);
