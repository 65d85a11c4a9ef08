import { AdminPage } from "../features/admin";
import { mountPage } from "./mount";

mountPage("admin", <AdminPage />);
