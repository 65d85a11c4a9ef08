export interface SiteSize {
  files: number;
  unique: number;
  raw: number;
  brotli: number;
  largest: { path: string; raw: number; brotli: number }[];
}
export function siteSize(dir: string): SiteSize;
export function formatSiteSize(s: SiteSize): string;
