import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BridgeProbe } from "../components/BridgeProbe";

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <BridgeProbe />
    </StrictMode>,
  );
}
