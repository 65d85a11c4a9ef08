// Renders one page of the site inside the common frame.
import { StrictMode, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { PageFrame, type PageProviders } from "../components/frame/PageFrame";
import { applyStoredPalette } from "../components/providers/ThemePaletteProvider";
import "../styles/app.css";

export function mountPage(page: string, content: ReactNode, providers?: PageProviders): void {
  const root = document.getElementById("root");
  if (!root) return;
  // Every page wears the chosen palette from its first paint, whether or not it mounts the
  // palette provider.
  applyStoredPalette();
  createRoot(root).render(
    <StrictMode>
      <PageFrame page={page} providers={providers}>
        {content}
      </PageFrame>
    </StrictMode>,
  );
}
