// The page-side half of the command bridge. The shell runs it at document start in the top
// frame of the browser's own pages (tovren://app/ only), with this launch's key and the name
// of the event entry written in for the two placeholders.
//
// It captures everything it uses before any page script runs, so a page can neither read the
// key nor intercept it by replacing globals. It defines one frozen object, `__TOVREN__`:
//   invoke(command, args) -> Promise of the command's JSON value (rejects with the error text)
//   on(name, handler)     -> function that ends the subscription; handler(data) per event
(() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.tovren;
  if (!handler || window.top !== window) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const isView = ArrayBuffer.isView;
  const ArrayBufferCtor = ArrayBuffer;
  const PromiseCtor = Promise;
  const MapCtor = Map;
  const SetCtor = Set;
  const StringCtor = String;
  const from = Array.from;
  const logError = console.error.bind(console);
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const key = "@TOVREN_KEY@";
  const eventEntry = "@TOVREN_EVENT_ENTRY@";

  const invoke = (command, args) =>
    new PromiseCtor((resolve, reject) => {
      const bytes = args instanceof ArrayBufferCtor || isView(args);
      const message =
        '{"key":' +
        stringify(key) +
        ',"command":' +
        stringify(StringCtor(command)) +
        (bytes
          ? ',"bytes":true}'
          : ',"args":' + stringify(stringify(args === undefined ? {} : args) ?? "{}") + "}");
      post(message).then(
        (text) => resolve(parse(text)),
        (error) => reject(error && typeof error.message === "string" ? error.message : StringCtor(error)),
      );
    });

  // Event name -> the page's handlers. The first handler of a name tells the native side that
  // this document listens for it (addresses to open wait for that).
  const listeners = new MapCtor();
  const on = (name, callback) => {
    const eventName = StringCtor(name);
    if (typeof callback !== "function") return () => {};
    let set = listeners.get(eventName);
    if (!set) {
      set = new SetCtor();
      listeners.set(eventName, set);
      post('{"key":' + stringify(key) + ',"subscribe":' + stringify(eventName) + "}").then(
        () => {},
        () => {},
      );
    }
    set.add(callback);
    return () => {
      set.delete(callback);
    };
  };

  const deliver = (name, data) => {
    const set = listeners.get(name);
    if (!set) return;
    for (const callback of from(set)) {
      try {
        callback(data);
      } catch (error) {
        logError(error);
      }
    }
  };

  // The shell hands each event over as its name and its data as JSON text.
  const entry = (name, text) => {
    let data;
    try {
      data = parse(StringCtor(text));
    } catch (error) {
      logError(error);
      return;
    }
    deliver(StringCtor(name), data);
  };

  defineProperty(window, eventEntry, {
    value: entry,
    writable: false,
    configurable: false,
    enumerable: false,
  });
  defineProperty(window, "__TOVREN__", {
    value: freeze({ invoke, on }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
