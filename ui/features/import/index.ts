// The import dialog: what other features may use.
export { importPasswordCsv, type PasswordCsvImport } from "./passwordCsv";
export { importBookmarkFile, type FileBookmark, type BookmarkFileImport } from "./bookmarkFile";
export { ImportDialog } from "./ImportDialog";
