import { PlaceholderPage } from "../components/pages/PlaceholderPage";
import { mountPage } from "./mount";

mountPage(
  "profile",
  <PlaceholderPage title="Profile">Your local profile, wallet and preferences.</PlaceholderPage>,
);
