// Renders one page of the site inside the common frame.
import { StrictMode, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { PageFrame } from "../components/frame/PageFrame";
import "../styles/app.css";

export function mountPage(page: string, content: ReactNode): void {
  const root = document.getElementById("root");
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <PageFrame page={page}>{content}</PageFrame>
    </StrictMode>,
  );
}
