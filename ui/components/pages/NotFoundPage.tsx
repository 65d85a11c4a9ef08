export const NOT_FOUND_TEXT = "404: This page could not be found.";

export function NotFoundPage() {
  return (
    <section className="flex flex-1 items-center justify-center p-8">
      <h1 className="text-lg font-medium">{NOT_FOUND_TEXT}</h1>
    </section>
  );
}
