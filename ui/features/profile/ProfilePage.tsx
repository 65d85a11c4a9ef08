// "/profile": the local profile, its wallet figures and the display preferences.
import { useState } from "react";
import { useAuth } from "../../components/providers/AuthProvider";
import { useSettings } from "../../components/providers/SettingsProvider";
import { useWallet } from "../../components/providers/WalletProvider";
import { toast } from "../../lib/toast";

const SAVE_DELAY_MS = 1000;

export function ProfilePage() {
  const { user } = useAuth();
  if (!user) {
    return (
      <section className="flex flex-1 flex-col items-center justify-center gap-2 p-8">
        <h1 className="text-2xl font-bold">Profile Not Found</h1>
        <p className="opacity-75">Please log in to view your profile.</p>
      </section>
    );
  }
  return (
    <section className="mx-auto grid w-full max-w-5xl flex-1 gap-6 p-6 md:grid-cols-[280px_1fr]">
      <aside className="flex flex-col items-center gap-3 self-start rounded-2xl border bg-card p-6 text-center">
        <img src={user.photoURL} alt="" width={96} height={96} className="rounded-full border" />
        <h1 className="text-xl font-bold">{user.displayName}</h1>
        <p className="text-sm opacity-75">{user.email}</p>
        <span className="rounded-full bg-primary px-3 py-0.5 text-xs font-bold uppercase text-background">
          {user.membershipTier}
        </span>
      </aside>
      <div className="flex flex-col gap-6">
        <DetailsCard displayName={user.displayName} email={user.email} />
        <WalletCard />
        <PreferencesCard />
      </div>
    </section>
  );
}

const card = "flex flex-col gap-3 rounded-2xl border bg-card p-6";

function DetailsCard({ displayName, email }: { displayName: string; email: string }) {
  const [name, setName] = useState(displayName);
  const [saving, setSaving] = useState(false);
  const save = () => {
    setSaving(true);
    setTimeout(() => {
      setSaving(false);
      toast("Profile Updated", { description: "Your display name has been changed." });
    }, SAVE_DELAY_MS);
  };
  return (
    <article className={card}>
      <h2 className="text-lg font-bold">Personal Details</h2>
      <p className="text-sm opacity-75">Manage your personal details.</p>
      <label className="flex flex-col gap-1 text-sm font-semibold">
        Display Name
        <input
          value={name}
          onChange={(e) => setName(e.target.value)}
          className="rounded-lg border bg-background px-3 py-2 font-normal"
        />
      </label>
      <label className="flex flex-col gap-1 text-sm font-semibold">
        Email
        <input
          value={email}
          readOnly
          className="rounded-lg border bg-background px-3 py-2 font-normal opacity-70"
        />
      </label>
      <button
        type="button"
        onClick={save}
        disabled={saving}
        className="self-start rounded-lg bg-primary px-4 py-2 font-bold text-background disabled:opacity-50"
      >
        {saving ? "Saving..." : "Save Changes"}
      </button>
    </article>
  );
}

function WalletCard() {
  const { wallet, loading } = useWallet();
  return (
    <article className={card}>
      <h2 className="text-lg font-bold">Wallet Summary</h2>
      <p className="text-sm opacity-75">View your wallet summary and balance.</p>
      {loading ? (
        <div className="flex flex-col gap-2" aria-busy="true">
          <div className="h-4 w-2/3 animate-pulse rounded bg-border" />
          <div className="h-4 w-1/2 animate-pulse rounded bg-border" />
          <div className="h-4 w-3/5 animate-pulse rounded bg-border" />
        </div>
      ) : wallet ? (
        <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
          <dt className="font-semibold">APPC Balance:</dt>
          <dd>{wallet.balance.APPC}</dd>
          <dt className="font-semibold">TRU Balance:</dt>
          <dd>{wallet.balance.TRU}</dd>
          <dt className="font-semibold">Total Earned (USD):</dt>
          <dd>{"$" + wallet.totalEarned.toFixed(2)}</dd>
        </dl>
      ) : (
        <p className="text-sm opacity-75">No wallet data available.</p>
      )}
    </article>
  );
}

function Switch({
  label,
  checked,
  onChange,
}: {
  label: string;
  checked: boolean;
  onChange: (v: boolean) => void;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      onClick={() => onChange(!checked)}
      className={`relative h-6 w-11 shrink-0 rounded-full transition-colors ${checked ? "bg-primary" : "bg-border"}`}
    >
      <span
        className={`absolute top-0.5 h-5 w-5 rounded-full bg-white shadow transition-all ${checked ? "left-[22px]" : "left-0.5"}`}
      />
    </button>
  );
}

function PreferencesCard() {
  const { showAds, setShowAds } = useSettings();
  const [emailNotifications, setEmailNotifications] = useState(true);
  const [privacyOpen, setPrivacyOpen] = useState(false);
  const state = (on: boolean) => (on ? "enabled" : "disabled");
  return (
    <article className={card}>
      <h2 className="text-lg font-bold">Preferences</h2>
      <p className="text-sm opacity-75">Customize your experience.</p>
      <div className="flex items-center justify-between gap-4">
        <div>
          <p className="font-semibold">Enable Ads &amp; Earn</p>
          <p className="text-sm opacity-75">Toggle advertising and your 50% revenue share.</p>
        </div>
        <Switch
          label="Enable Ads & Earn"
          checked={showAds}
          onChange={(on) => {
            setShowAds(on);
            toast("Ad Settings Updated", { description: "Ads are now " + state(on) + "." });
          }}
        />
      </div>
      <div className="flex items-center justify-between gap-4">
        <p className="font-semibold">Email Notifications</p>
        <Switch
          label="Email Notifications"
          checked={emailNotifications}
          onChange={(on) => {
            setEmailNotifications(on);
            toast("Notification Settings Updated", {
              description: "Email notifications are now " + state(on) + ".",
            });
          }}
        />
      </div>
      <div className="flex items-center justify-between gap-4">
        <p className="font-semibold">Data &amp; Privacy</p>
        <button
          type="button"
          className="rounded-lg border px-3 py-1.5 text-sm"
          onClick={() => setPrivacyOpen(true)}
        >
          Manage Privacy
        </button>
      </div>
      {privacyOpen && <PrivacyDialog onClose={() => setPrivacyOpen(false)} />}
    </article>
  );
}

function PrivacyDialog({ onClose }: { onClose: () => void }) {
  const [saveHistory, setSaveHistory] = useState(true);
  const [emotional, setEmotional] = useState(true);
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4"
      onClick={onClose}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label="Manage Privacy"
        className="flex w-full max-w-sm flex-col gap-4 rounded-2xl border bg-card p-6"
        onClick={(e) => e.stopPropagation()}
      >
        <h3 className="text-lg font-bold">Manage Privacy</h3>
        <div className="flex items-center justify-between">
          <span>Save Search History</span>
          <Switch label="Save Search History" checked={saveHistory} onChange={setSaveHistory} />
        </div>
        <div className="flex items-center justify-between">
          <span>Use Emotional Context</span>
          <Switch label="Use Emotional Context" checked={emotional} onChange={setEmotional} />
        </div>
        <button
          type="button"
          className="rounded-lg border border-red-500 px-3 py-2 text-sm text-red-500"
        >
          Delete My Account &amp; Data
        </button>
        <button
          type="button"
          onClick={onClose}
          className="rounded-lg bg-primary px-3 py-2 font-bold text-background"
        >
          Close
        </button>
      </div>
    </div>
  );
}
