import { useEffect, useState } from "react";
import { invokeNative, isNativeShell } from "../bridge/native";

/** A start page that shows the native side answering through the bridge. */
export function BridgeProbe() {
  const [answer, setAnswer] = useState<string>("…");
  useEffect(() => {
    if (!isNativeShell()) {
      setAnswer("no native shell");
      return;
    }
    invokeNative("get_network_shield_status")
      .then((v) => setAnswer(JSON.stringify(v)))
      .catch((e: unknown) => setAnswer(`error: ${e instanceof Error ? e.message : String(e)}`));
  }, []);
  return (
    <main style={{ fontFamily: "sans-serif", padding: 24 }}>
      <h1>Tovren Browser</h1>
      <p>
        Native bridge: <output id="bridge-answer">{answer}</output>
      </p>
    </main>
  );
}
