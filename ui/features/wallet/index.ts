export { vickreyClearing, ledgerTick, SPONSORS, type AttentionLedger } from "./ledger";
export { WalletDialog } from "./WalletDialog";
