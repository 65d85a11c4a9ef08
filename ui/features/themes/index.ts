export { ThemeDialog } from "./ThemeDialog";
