// The local user. The browser has no accounts: everyone is the same fixed local profile.
import { createContext, useContext, useMemo, type ReactNode } from "react";
import { toast } from "../../lib/toast";

export interface LocalUser {
  uid: string;
  email: string;
  displayName: string;
  photoURL: string;
  tribeId: string;
  walletAddress: string;
  createdAt: string;
  membershipTier: "citizen";
  adPreferences: {
    enabled: boolean;
    revenueShare: number;
    categories: string[];
    dailyLimit: number;
  };
  searchHistory: string[];
  constitutionalScore: number;
}

export const LOCAL_USER: LocalUser = {
  uid: "mock-user-uid",
  email: "citizen@tovren.local",
  displayName: "Tovren Citizen",
  photoURL: "/icons/icon-192.png",
  tribeId: "keelstone",
  walletAddress: "0x0000000000000000000000000000000000000000",
  createdAt: "2025-01-01T00:00:00.000Z",
  membershipTier: "citizen",
  adPreferences: { enabled: true, revenueShare: 0.5, categories: [], dailyLimit: 10 },
  searchHistory: [],
  constitutionalScore: 100,
};

interface AuthValue {
  user: LocalUser;
  loading: boolean;
  signIn: () => void;
  signUp: () => void;
  signOut: () => void;
}

const AuthContext = createContext<AuthValue | null>(null);

export function AuthProvider({ children }: { children: ReactNode }) {
  const value = useMemo<AuthValue>(
    () => ({
      user: LOCAL_USER,
      loading: false,
      signIn: () => toast("Login Bypassed", { description: "You are using a mock user." }),
      signUp: () => toast("Signup Bypassed", { description: "You are using a mock user." }),
      signOut: () => toast("Logout Bypassed"),
    }),
    [],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthValue {
  const ctx = useContext(AuthContext);
  if (!ctx) throw new Error("useAuth must be used within an AuthProvider");
  return ctx;
}
