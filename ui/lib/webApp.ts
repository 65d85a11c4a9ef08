// Files that describe the site to web platforms when it is served as an installable app.

function xmlEscape(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");
}

/** The OpenSearch description, with its templates under the cloud origin. */
export function openSearchXml(cloudOrigin: string): string {
  const origin = xmlEscape(cloudOrigin.replace(/\/+$/, ""));
  return `<?xml version="1.0" encoding="UTF-8"?>
<OpenSearchDescription xmlns="http://a9.com/-/spec/opensearch/1.1/" xmlns:moz="http://www.mozilla.org/2006/browser/search/">
  <ShortName>Tovren</ShortName>
  <Description>Tovren Keelstone Search &amp; AI Intelligence</Description>
  <InputEncoding>UTF-8</InputEncoding>
  <Image width="32" height="32" type="image/png">${origin}/favicon.ico</Image>
  <Url type="text/html" method="get" template="${origin}/browser?q={searchTerms}"/>
  <Url type="application/x-suggestions+json" method="get" template="https://en.wikipedia.org/w/api.php?action=opensearch&amp;search={searchTerms}&amp;limit=8&amp;format=json"/>
  <moz:SearchForm>${origin}/browser</moz:SearchForm>
</OpenSearchDescription>
`;
}
