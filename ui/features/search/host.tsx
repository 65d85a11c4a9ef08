// What the search views need from the page around them: running a search, switching the own
// view and the result mode, and opening a result.
import { createContext, useContext, type MouseEvent, type ReactNode } from "react";

export interface SearchHost {
  /** A search from the views; `skipCorrection` for sample chips and dispatch topics. */
  search: (query: string, skipCorrection?: boolean) => void;
  setMode: (mode: string) => void;
  openHome: () => void;
  openFinance: () => void;
  openMaps: () => void;
  /** Opens a result: a new web-view tab in the desktop program, a new window elsewhere. */
  openInNewTab: (url: string, title?: string) => void;
}

function openWindow(url: string): void {
  try {
    window.open(url, "_blank", "noopener,noreferrer");
  } catch {
    // pop-ups refused
  }
}

const fallbackHost: SearchHost = {
  search: () => {},
  setMode: () => {},
  openHome: () => {},
  openFinance: () => {},
  openMaps: () => {},
  openInNewTab: openWindow,
};

const HostContext = createContext<SearchHost>(fallbackHost);
export const SearchHostProvider = HostContext.Provider;

export function useSearchHost(): SearchHost {
  return useContext(HostContext);
}

/** A link to an outside page that opens through the host (a new tab of the browser). */
export function OutLink({
  href,
  title,
  className,
  children,
}: {
  href: string;
  title?: string;
  className?: string;
  children: ReactNode;
}) {
  const host = useSearchHost();
  const safe = /^https?:\/\//i.test(href) ? href : undefined;
  return (
    <a
      href={safe}
      target="_blank"
      rel="noopener noreferrer"
      referrerPolicy="no-referrer"
      className={className}
      onClick={(e: MouseEvent) => {
        e.preventDefault();
        if (safe) host.openInNewTab(safe, title);
      }}
    >
      {children}
    </a>
  );
}
