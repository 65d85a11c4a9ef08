declare const __TOVREN_CLOUD_ORIGIN__: string;
