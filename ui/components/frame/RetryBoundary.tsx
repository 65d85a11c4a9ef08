// Catches an error thrown while its children render, shows a fallback with a retry, and
// calls `onRetryFailed` when the retried render throws again.
import { Component, type ErrorInfo, type ReactNode } from "react";

export const ERROR_LOG_PREFIX = "[Tovren Error Boundary]";

interface Props {
  children: ReactNode;
  fallback: (error: Error, retry: () => void) => ReactNode;
  onRetryFailed: () => void;
}

interface State {
  error: Error | null;
  retrying: boolean;
}

export class RetryBoundary extends Component<Props, State> {
  state: State = { error: null, retrying: false };

  static getDerivedStateFromError(error: Error): Partial<State> {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error(ERROR_LOG_PREFIX, error, info.componentStack);
    if (this.state.retrying) {
      this.setState({ retrying: false });
      this.props.onRetryFailed();
    }
  }

  componentDidUpdate(_prev: Props, prevState: State) {
    // A retry that rendered without throwing has worked.
    if (prevState.error && !this.state.error && this.state.retrying) {
      this.setState({ retrying: false });
    }
  }

  private retry = () => {
    this.setState({ error: null, retrying: true });
  };

  render() {
    const { error } = this.state;
    return error ? this.props.fallback(error, this.retry) : this.props.children;
  }
}
