// The cloud service as the search views ask it: not at all when the build's cloud origin can
// never answer, so that the views go straight to what they show without the cloud.
import { cloudCanAnswer, cloudRequest, type CloudAnswer } from "../../bridge/cloud";

export function askCloud(path: string, init?: RequestInit): Promise<CloudAnswer> {
  if (!cloudCanAnswer) return Promise.reject(new Error("no cloud service in this build"));
  return cloudRequest(path, init);
}
