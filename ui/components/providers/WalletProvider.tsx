// The local user's wallet figures, kept in page memory.
import { createContext, useContext, useMemo, type ReactNode } from "react";
import { useAuth } from "./AuthProvider";

export interface Wallet {
  uid: string;
  balance: { APPC: number; TRU: number; USD: number; EUR: number };
  totalEarned: number;
  adRevenue: number;
  searchRewards: number;
  createdAt: string;
  totalCharityContribution: number;
}

export interface WalletTransaction {
  type: string;
  amount: number;
  currency: string;
  source: string;
  timestamp: string;
}

interface WalletValue {
  wallet: Wallet | null;
  /** True while the figures are being read (never, for the local starting wallet). */
  loading: boolean;
  transactions: WalletTransaction[];
}

const WalletContext = createContext<WalletValue | null>(null);

export function startingWallet(uid: string, createdAt: string): Wallet {
  return {
    uid,
    balance: { APPC: 100, TRU: 50, USD: 0, EUR: 0 },
    totalEarned: 100,
    adRevenue: 100,
    searchRewards: 0,
    createdAt,
    totalCharityContribution: 15,
  };
}

export function WalletProvider({ children }: { children: ReactNode }) {
  const { user } = useAuth();
  const value = useMemo<WalletValue>(
    () => ({ wallet: startingWallet(user.uid, user.createdAt), loading: false, transactions: [] }),
    [user],
  );
  return <WalletContext.Provider value={value}>{children}</WalletContext.Provider>;
}

export function useWallet(): WalletValue {
  const ctx = useContext(WalletContext);
  if (!ctx) throw new Error("useWallet must be used within a WalletProvider");
  return ctx;
}
