// The browser page: tabs, address field and the search views live here.
import { isNativeShell } from "../../bridge/native";
import { useFormFactor } from "../../bridge/formFactor";

export function BrowserPage() {
  const formFactor = useFormFactor();
  const native = isNativeShell();
  return (
    <section
      data-testid="browser-page"
      data-form-factor={formFactor}
      data-native-shell={native ? "true" : "false"}
      className="flex flex-1 flex-col items-center justify-center gap-3 p-8"
    >
      <img src="/icons/icon-192.png" alt="" width={72} height={72} />
      <h1 className="text-3xl font-bold tracking-tight text-primary">Tovren</h1>
      <p className="text-sm opacity-70">
        {native ? "Keelstone desktop engine connected" : "Web edition"} · {formFactor}
      </p>
    </section>
  );
}
