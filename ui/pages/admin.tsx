import { PlaceholderPage } from "../components/pages/PlaceholderPage";
import { mountPage } from "./mount";

mountPage(
  "admin",
  <PlaceholderPage title="Owner Vault">
    The private vault opens with the owner&apos;s passkey.
  </PlaceholderPage>,
);
