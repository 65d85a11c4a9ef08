import { GhostPage } from "../features/ghost";
import { mountPage } from "./mount";

mountPage("ghost", <GhostPage />);
