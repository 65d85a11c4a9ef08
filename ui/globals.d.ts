declare const __TOVREN_CLOUD_ORIGIN__: string;
declare const __TOVREN_FORM_FACTOR__: string;
