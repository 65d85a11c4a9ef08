import { ProfilePage } from "../features/profile";
import { mountPage } from "./mount";

mountPage("profile", <ProfilePage />);
