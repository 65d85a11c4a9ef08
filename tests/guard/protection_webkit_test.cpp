// Runs the tab protective script in a real engine (WebKitGTK, under Xvfb) at document start of
// a page served from loopback, and checks what that page can observe.
#include <gtest/gtest.h>
#include <httplib.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/guard.hpp"

namespace {

using Json = nlohmann::json;

// Loopback site: a blank page plus a log of every request that reaches it.
class Site {
 public:
  Site() {
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mu_);
      seen_.push_back(req.method + " " + req.target);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server_.Get("/page", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<!doctype html><html><head><title>t</title></head><body>page</body></html>", "text/html");
    });
    server_.Get(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server_.Post(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Site() {
    server_.stop();
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> seen() const {
    std::lock_guard lock(mu_);
    return seen_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mu_;
  std::vector<std::string> seen_;
};

// Spins the GLib main loop until `done` holds or the time is up.
template <typename F>
bool spin_until(F done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A window with one web view whose top frame gets `script` at document start, as a tab's
// web view does.
class Tab {
 public:
  explicit Tab(const std::string& script) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
    g_object_unref(content);  // the view holds its own reference
    webkit_settings_set_enable_webrtc(webkit_web_view_get_settings(view_), TRUE);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 400, 300);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       if (event == WEBKIT_LOAD_FINISHED) static_cast<Tab*>(self)->loaded_ = true;
                     }),
                     this);
  }
  ~Tab() { gtk_widget_destroy(window_); }
  Tab(const Tab&) = delete;
  Tab& operator=(const Tab&) = delete;

  bool load(const std::string& uri) {
    loaded_ = false;
    webkit_web_view_load_uri(view_, uri.c_str());
    return spin_until([this] { return loaded_; });
  }

  // Runs `body` as an async function in the page; its result must be a JSON text.
  Json run(const std::string& body) {
    struct Outcome {
      bool done = false;
      std::string text;
    } outcome;
    webkit_web_view_call_async_javascript_function(
        view_, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Outcome*>(data);
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (value) {
            char* text = jsc_value_to_string(value);
            out->text = text;
            g_free(text);
            g_object_unref(value);
          } else {
            out->text = std::string("{\"scriptError\":") + Json(error ? error->message : "unknown").dump() + "}";
            g_clear_error(&error);
          }
          out->done = true;
        },
        &outcome);
    if (!spin_until([&] { return outcome.done; })) return Json{{"scriptError", "timed out"}};
    return Json::parse(outcome.text, nullptr, false);
  }

 private:
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool loaded_ = false;
};

bool any_seen(const std::vector<std::string>& seen, const std::string& part) {
  for (const auto& s : seen) {
    if (s.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(ProtectiveScript, RequestsToSurveillanceHostsNeverLeaveThePage) {
  Site site;
  Tab tab{std::string(tovren::app::TAB_PROTECTION_SCRIPT)};
  ASSERT_TRUE(tab.load(site.origin() + "/page"));
  Json r = tab.run(R"JS(
    const out = {};
    // An allowed host whose query names a tracker is blocked too: the test is a substring test.
    const blocked = await fetch('/collect?tid=1&dl=https%3A%2F%2Fgoogle-analytics.com');
    out.blocked = [blocked.status, blocked.statusText, await blocked.text()];
    const viaRequest = await fetch(new Request('/pixel?src=HOTJAR.com'));
    out.viaRequest = [viaRequest.status, viaRequest.statusText];
    const allowed = await fetch('/allowed');
    out.allowed = [allowed.status, await allowed.text()];
    const allowedRequest = await fetch(new Request('/allowed-request'));
    out.allowedRequest = allowedRequest.status;
    out.beaconBlocked = navigator.sendBeacon('/beacon-blocked?u=doubleclick.net', 'x');
    out.beaconAllowed = navigator.sendBeacon('/beacon-allowed', 'y');
    return JSON.stringify(out);
  )JS");
  ASSERT_FALSE(r.is_discarded());
  ASSERT_FALSE(r.contains("scriptError")) << r.dump();
  EXPECT_EQ(r["blocked"], Json::parse(R"([204, "Blocked by Tovren Sentinel", ""])"));
  EXPECT_EQ(r["viaRequest"], Json::parse(R"([204, "Blocked by Tovren Sentinel"])"));
  EXPECT_EQ(r["allowed"], Json::parse(R"([200, "ok"])"));
  EXPECT_EQ(r["allowedRequest"], 200);
  EXPECT_EQ(r["beaconBlocked"], true);
  EXPECT_EQ(r["beaconAllowed"], true);

  // The allowed beacon is sent in the background; once it has arrived, nothing blocked has.
  ASSERT_TRUE(spin_until([&] { return any_seen(site.seen(), "/beacon-allowed"); }));
  const auto seen = site.seen();
  EXPECT_TRUE(any_seen(seen, "/allowed-request"));
  for (const char* never : {"/collect", "/pixel", "/beacon-blocked"}) EXPECT_FALSE(any_seen(seen, never)) << never;
}

TEST(ProtectiveScript, FingerprintingSurfaces) {
  Site site;
  Tab tab{std::string(tovren::app::TAB_PROTECTION_SCRIPT)};
  ASSERT_TRUE(tab.load(site.origin() + "/page"));
  Json r = tab.run(R"JS(
    const out = {};
    const canvas = document.createElement('canvas');
    canvas.width = 2;
    canvas.height = 1;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = 'rgb(100, 50, 24)';
    ctx.fillRect(0, 0, 2, 1);
    out.onePixel = Array.from(ctx.getImageData(0, 0, 1, 1).data);
    out.twoPixels = Array.from(ctx.getImageData(0, 0, 2, 1).data);
    out.hardwareConcurrency = navigator.hardwareConcurrency;
    out.deviceMemory = navigator.deviceMemory;
    const audio = new AudioBuffer({ length: 8, sampleRate: 44100 });
    out.audio = [audio.getChannelData(0)[0], audio.getChannelData(0)[0]];
    return JSON.stringify(out);
  )JS");
  ASSERT_FALSE(r.is_discarded());
  ASSERT_FALSE(r.contains("scriptError")) << r.dump();
  EXPECT_EQ(r["onePixel"], Json::parse("[100, 50, 24, 255]"));
  EXPECT_EQ(r["twoPixels"], Json::parse("[101, 50, 24, 255, 100, 50, 24, 255]"));
  EXPECT_EQ(r["hardwareConcurrency"], 8);
  EXPECT_EQ(r["deviceMemory"], 16);
  // The offset lands in the buffer itself and grows with every read (float32 storage).
  EXPECT_NEAR(r["audio"][0].get<double>(), 1e-7, 1e-9);
  EXPECT_NEAR(r["audio"][1].get<double>(), 2e-7, 1e-9);
}

// Debian's WebKitGTK is built without WebRTC, so unless the engine has its own
// RTCPeerConnection, a recording stand-in is installed just before the protective script and
// plays the built-in one.
constexpr const char* kPeerConnectionStandIn = R"JS(
if (typeof window.RTCPeerConnection !== 'function') {
  window.__standIn = true;
  window.RTCPeerConnection = function (config) {
    this.serversSeen = config && config.iceServers ? config.iceServers.length : -1;
    this.config = config;
  };
  window.RTCPeerConnection.prototype.getConfiguration = function () { return this.config; };
  window.RTCPeerConnection.prototype.createDataChannel = function () { return {}; };
  window.RTCPeerConnection.prototype.close = function () {};
  window.RTCPeerConnection.prototype.createOffer = function () {
    const self = this;
    return Promise.resolve({ type: 'offer', madeBy: self,
      sdp: 'v=0\r\nc=IN IP4 192.168.1.20\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 10.0.0.5\r\n' });
  };
}
)JS";

TEST(ProtectiveScript, PeerConnectionsGetNoIceServersAndLoopbackOffers) {
  Site site;
  Tab tab{std::string(kPeerConnectionStandIn) + std::string(tovren::app::TAB_PROTECTION_SCRIPT)};
  ASSERT_TRUE(tab.load(site.origin() + "/page"));
  Json r = tab.run(R"JS(
    const out = { standIn: !!window.__standIn };
    const config = { iceServers: [{ urls: 'stun:stun.example.test:3478' }, { urls: 'turn:turn.example.test' }] };
    const pc = new RTCPeerConnection(config);
    out.configServers = config.iceServers.length;
    out.pcServers = pc.getConfiguration().iceServers.length;
    if (out.standIn) out.serversSeen = pc.serversSeen;
    out.isInstance = pc instanceof RTCPeerConnection;
    pc.createDataChannel('probe');
    const offer = await pc.createOffer();
    out.offerAddresses = offer.sdp.match(/c=IN IP4 [0-9.]+/g) || [];
    if (out.standIn) out.offerFromConnection = offer.madeBy === pc;
    pc.close();
    return JSON.stringify(out);
  )JS");
  ASSERT_FALSE(r.is_discarded());
  ASSERT_FALSE(r.contains("scriptError")) << r.dump();
  EXPECT_EQ(r["configServers"], 0);
  EXPECT_EQ(r["pcServers"], 0);
  EXPECT_EQ(r["isInstance"], true);
  if (r["standIn"].get<bool>()) {
    EXPECT_EQ(r["serversSeen"], 0);  // emptied before the connection was made
    EXPECT_EQ(r["offerFromConnection"], true);
    EXPECT_EQ(r["offerAddresses"], Json::parse(R"(["c=IN IP4 127.0.0.1", "c=IN IP4 127.0.0.1"])"));
  }
  for (const auto& a : r["offerAddresses"]) EXPECT_EQ(a, "c=IN IP4 127.0.0.1");
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
