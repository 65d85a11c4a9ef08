// The functions the pages call instead of raw commands, one file per area like the native command
// files. None of them lets a native or cloud failure reach the page: each ends in a neutral answer
// (empty list, null, false, or a record with ok false and an error text).
export * from "./search";
export * from "./tabs";
export * from "./arena";
export * from "./system";
export * from "./shield";
export * from "./extensions";
