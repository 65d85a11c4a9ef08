// Everything the pages use to reach the native core and the cloud service.
export { invokeNative, isNativeShell, errorText } from "./native";
export { cloudOrigin } from "./cloud";
export { detectFormFactor, isDesktopNative, useFormFactor, type FormFactor } from "./formFactor";
export * from "./commands";
export {
  askGhostGateway,
  ghostFetchRaw,
  GATEWAY_UNREACHABLE,
  type GhostGatewayAnswer,
} from "./ghost";
export { speakText, generateImageUrl } from "./media";
export { relayLocalModel } from "./localModels";
export type * from "./types";
export * from "./events";
export { saveDownload } from "./downloads";
