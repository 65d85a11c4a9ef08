import { LandingPage } from "../features/landing";
import { mountPage } from "./mount";

mountPage("landing", <LandingPage />);
