import { ProfilePage } from "../features/profile";
import { mountPage } from "./mount";
import { profileProviders } from "./providers";

mountPage("profile", <ProfilePage />, profileProviders);
