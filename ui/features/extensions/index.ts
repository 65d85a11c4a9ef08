// The app store dialog and the page extension switches.
export { AppStoreDialog } from "./AppStoreDialog";
export { readSwitches, SWITCHES_KEY, type Switches } from "./model";
