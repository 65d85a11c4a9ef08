export { imageMetadataReport } from "./metadata";
export { qrMatrix, qrSvg } from "./qr";
export { noteFileName } from "./notes";
