import { NotFoundPage } from "../components/pages/NotFoundPage";
import { mountPage } from "./mount";

mountPage("404", <NotFoundPage />);
