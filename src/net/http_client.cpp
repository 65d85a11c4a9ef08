// The shared outbound HTTP client: libcurl's multi interface driven by one I/O thread.
//
// Every request becomes an easy handle on the one multi handle, so all requests share its
// connection pool (idle connections closed after 90 s) and DNS cache. Requests are queued by
// any thread and picked up by the I/O thread, which also runs every completion callback.
// The I/O thread waits on an epoll set of the sockets libcurl asks for (its socket
// interface), so each wake-up costs what is ready, not what is open.
#include <curl/curl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <thread>

#include "common/env.hpp"
#include "net/ca_bundle.hpp"
#include "net/net.hpp"
#include "url/url.hpp"

namespace tovren::net {
namespace {

constexpr const char* kUserAgent = "TovrenBrowser/3.1 (Native Core; libcurl)";

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The first of `names` that is set to a non-empty value.
std::string first_env(std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (auto v = non_empty_env(n)) return std::move(*v);
  }
  return {};
}

// The proxy variables, read once when the client is built. libcurl on its own ignores the
// upper-case HTTP_PROXY, so the client decides and tells libcurl explicitly per request.
struct ProxySettings {
  std::string http;
  std::string https;
  std::string no_proxy;

  static ProxySettings from_environment() {
    ProxySettings p;
    std::string all = first_env({"all_proxy", "ALL_PROXY"});
    p.http = first_env({"http_proxy", "HTTP_PROXY"});
    if (p.http.empty()) p.http = all;
    p.https = first_env({"https_proxy", "HTTPS_PROXY"});
    if (p.https.empty()) p.https = all;
    p.no_proxy = first_env({"no_proxy", "NO_PROXY"});
    return p;
  }

  [[nodiscard]] const std::string& for_scheme(std::string_view scheme) const {
    return scheme == "https" ? https : http;
  }
};

}  // namespace

struct HttpClient::Impl {
  struct Transfer {
    EasyHandle easy;
    Slist headers;
    std::function<void(Result<HttpResponse>)> done;
    HttpResponse response;
    std::chrono::steady_clock::time_point started;
    bool final_headers = false;  // the headers of the response that will not be redirected
    bool follow_redirects = true;
    std::size_t max_body = 0;  // 0: unbounded
    HttpRequest::Overflow overflow = HttpRequest::Overflow::kFail;
    // Why reading stopped early on our side: the body passed its cap (kept or refused), or
    // memory ran out while storing it.
    bool truncated = false;
    bool too_large = false;
    bool out_of_memory = false;
    char error[CURL_ERROR_SIZE] = {};
  };

  struct Pending {
    HttpRequest request;
    std::function<void(Result<HttpResponse>)> done;
  };

  bool defaults_only = false;
  long low_speed_bytes = 0;
  long low_speed_seconds = 0;
  ProxySettings proxy;
  Fd epoll;
  Fd wake;  // an eventfd in the epoll set: new requests or shutdown
  std::optional<std::chrono::steady_clock::time_point> deadline;  // libcurl's timer
  MultiHandle multi;
  std::mutex mu;
  std::deque<Pending> queue;  // guarded by mu
  std::atomic<bool> stopping{false};
  std::list<Transfer> active;  // owned by the I/O thread
  std::thread io;

  static int on_socket(CURL*, curl_socket_t fd, int what, void* user, void*) {
    auto* self = static_cast<Impl*>(user);
    if (what == CURL_POLL_REMOVE) {
      epoll_ctl(self->epoll.get(), EPOLL_CTL_DEL, fd, nullptr);
      return 0;
    }
    epoll_event ev{};
    ev.data.fd = fd;
    ev.events = ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
    if (epoll_ctl(self->epoll.get(), EPOLL_CTL_MOD, fd, &ev) != 0 && errno == ENOENT)
      epoll_ctl(self->epoll.get(), EPOLL_CTL_ADD, fd, &ev);
    return 0;
  }

  static int on_timer(CURLM*, long timeout_ms, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (timeout_ms < 0) {
      self->deadline.reset();
    } else {
      self->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    }
    return 0;
  }

  void wake_up() {
    std::uint64_t one = 1;
    if (write(wake.get(), &one, sizeof one) < 0) {
      // The counter is already non-zero: the thread will wake anyway.
    }
  }

  // Runs `done` with `value`. A callback that throws must not take the I/O thread (and with it
  // every other request of the process) down: what it threw is dropped here.
  template <typename T>
  static void deliver(std::function<void(Result<HttpResponse>)>& done, T&& value) noexcept {
    if (!done) return;
    try {
      done(std::forward<T>(value));
    } catch (...) {
      // Nothing is left to tell: the caller's own handler failed.
    }
  }

  // Stores body bytes as they arrive, up to the request's cap. Returning fewer bytes than
  // given makes libcurl stop the transfer. No exception may cross back into libcurl.
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string& body = t->response.body;
    try {
      const std::size_t room = t->max_body == 0 ? n : t->max_body - std::min(body.size(), t->max_body);
      if (n <= room) {
        body.append(data, n);
        return n;
      }
      body.append(data, room);
      (t->overflow == HttpRequest::Overflow::kKeepPrefix ? t->truncated : t->too_large) = true;
    } catch (...) {
      t->out_of_memory = true;
    }
    return 0;
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    try {
      return read_header(static_cast<Transfer*>(user), data, size * count);
    } catch (...) {
      static_cast<Transfer*>(user)->out_of_memory = true;
      return 0;
    }
  }

  static std::size_t read_header(Transfer* t, char* data, std::size_t n) {
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
      // A new response begins (after a redirect or an interim 1xx): only the last one counts.
      t->response.headers.clear();
      t->final_headers = false;
    } else if (line.empty()) {
      long status = 0;
      curl_easy_getinfo(t->easy.get(), CURLINFO_RESPONSE_CODE, &status);
      bool has_location = false;
      for (const auto& [name, value] : t->response.headers) has_location |= name == "location";
      bool redirects = t->follow_redirects && status >= 300 && status < 400 && status != 304 && has_location;
      bool interim = status >= 100 && status < 200;
      t->final_headers = !redirects && !interim;
      t->response.time_to_headers =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t->started);
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      std::string name = lower_ascii(line.substr(0, colon));
      if (name == "content-length") {
        // Size the body once instead of growing it by doubling (bounded: the header is outside input).
        std::size_t length = 0;
        for (char c : value) length = c >= '0' && c <= '9' && length < (1u << 24) ? length * 10 + (c - '0') : length;
        const std::size_t cap = t->max_body == 0 ? length : t->max_body;
        t->response.body.reserve(std::min<std::size_t>({length, cap, 1u << 23}));
      }
      t->response.headers.emplace_back(std::move(name), std::string(value));
    }
    return n;
  }

  // Builds the easy handle of one request. A time-out of zero would mean "none" to libcurl;
  // it is taken as the shortest instead.
  Result<void> configure(Transfer& t, const HttpRequest& r) {
    // The address is read as a browser reads it (blanks trimmed, "\\" as "/", spaces
    // percent-encoded, IDNA hosts) and libcurl gets the serialization, so what libcurl would
    // guess at (a missing scheme) or cut short (a NUL) never reaches the network.
    auto target = url::parse(r.url);
    if (!target) return Error{"invalid URL: " + target.error()};
    if (target->scheme() != "http" && target->scheme() != "https")
      return Error{"unsupported URL scheme \"" + std::string(target->scheme()) + "\""};
    CURL* h = t.easy.get();
    auto set = [&](CURLoption opt, auto value) { return curl_easy_setopt(h, opt, value) == CURLE_OK; };
    bool ok =
        set(CURLOPT_URL, target->href().c_str()) && set(CURLOPT_ERRORBUFFER, t.error) && set(CURLOPT_NOSIGNAL, 1L) &&
        set(CURLOPT_PROTOCOLS_STR, "http,https") && set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") &&
        set(CURLOPT_FOLLOWLOCATION, r.follow_redirects ? 1L : 0L) && set(CURLOPT_MAXREDIRS, 10L) &&
        set(CURLOPT_TIMEOUT_MS,
            r.timeout == HttpRequest::kNoTimeout ? 0L : std::max<long>(1, static_cast<long>(r.timeout.count()))) &&
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) && set(CURLOPT_MAXAGE_CONN, 90L) &&
        set(CURLOPT_WRITEFUNCTION, &Impl::on_body) && set(CURLOPT_WRITEDATA, &t) &&
        set(CURLOPT_HEADERFUNCTION, &Impl::on_header) && set(CURLOPT_HEADERDATA, &t) && set(CURLOPT_PRIVATE, &t) &&
        // An empty proxy is libcurl's way of saying "none", whatever the environment holds.
        set(CURLOPT_PROXY, r.use_proxy ? proxy.for_scheme(target->scheme()).c_str() : "") &&
        set(CURLOPT_NOPROXY, proxy.no_proxy.c_str()) &&
        // A proxy's answer to CONNECT is not the response: a failure after it (TLS, a
        // refused tunnel) is a failure to send, not a body that could not be read.
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) &&
        (low_speed_seconds <= 0 ||
         (set(CURLOPT_LOW_SPEED_LIMIT, low_speed_bytes) && set(CURLOPT_LOW_SPEED_TIME, low_speed_seconds)));
    if (!ok) return Error{"the HTTP library refused the request settings"};
    if (!defaults_only) {
      // Only the roots the program carries: no certificate folder of the machine's as well.
      curl_blob ca{const_cast<char*>(ca_bundle().data()), ca_bundle().size(), CURL_BLOB_NOCOPY};
      if (!set(CURLOPT_CAINFO_BLOB, &ca) || !set(CURLOPT_CAPATH, static_cast<const char*>(nullptr)))
        return Error{"the HTTP library refused the root certificates"};
    }
    if (r.method == "GET") {
      set(CURLOPT_HTTPGET, 1L);
    } else if (r.method == "POST") {
      set(CURLOPT_POST, 1L);
    } else {
      set(CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
    if (!r.body.empty() || r.method == "POST") {
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
      set(CURLOPT_COPYPOSTFIELDS, r.body.c_str());
    }

    // Request headers replace the client's defaults of the same name.
    auto has = [&](std::string_view name) {
      for (const auto& h : r.headers)
        if (iequals(h.first, name)) return true;
      return false;
    };
    Headers all;
    if (!has("accept")) all.emplace_back("Accept", "*/*");
    if (!defaults_only && !has("user-agent")) all.emplace_back("User-Agent", kUserAgent);
    // A POST without our own Expect would wait for "100 Continue" on large bodies.
    if (!has("expect")) all.emplace_back("Expect", "");
    all.insert(all.end(), r.headers.begin(), r.headers.end());
    curl_slist* list = nullptr;
    for (const auto& [name, value] : all) {
      if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
        return Error{"invalid header " + name};
      // "Name;" is libcurl's way of sending a header with an empty value; "Name:" removes it.
      std::string line = iequals(name, "expect") && value.empty() ? name + ":"
                         : value.empty()                          ? name + ";"
                                                                  : name + ": " + value;
      curl_slist* next = curl_slist_append(list, line.c_str());
      if (next == nullptr) {
        curl_slist_free_all(list);
        return Error{"out of memory"};
      }
      list = next;
    }
    t.headers.reset(list);
    if (!set(CURLOPT_HTTPHEADER, list)) return Error{"the HTTP library refused the request headers"};
    return {};
  }

  void start(Pending& p) {
    auto& t = active.emplace_back();
    t.done = std::move(p.done);
    t.max_body = p.request.max_body;
    t.overflow = p.request.overflow;
    t.easy.reset(curl_easy_init());
    t.started = std::chrono::steady_clock::now();
    t.follow_redirects = p.request.follow_redirects;
    Result<void> configured = Error{"out of memory"};
    try {
      if (t.easy) configured = configure(t, p.request);
    } catch (...) {
      // Only memory can run out while the request is set up.
    }
    if (configured.ok() && curl_multi_add_handle(multi.get(), t.easy.get()) != CURLM_OK)
      configured = Error{"the HTTP library refused the request"};
    if (!configured.ok()) {
      auto done = std::move(t.done);
      active.pop_back();
      deliver(done, Error{configured.error()});
    }
  }

  void finish(CURL* easy, CURLcode code) {
    Transfer* t = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
    auto it = active.begin();
    while (it != active.end() && &*it != t) ++it;
    if (it == active.end()) return;
    curl_multi_remove_handle(multi.get(), easy);
    std::string error = t->error[0] != '\0' ? t->error : curl_easy_strerror(code);
    if (code == CURLE_WRITE_ERROR) {
      // Reading stopped on our side: a kept prefix is a whole answer; the rest say why.
      if (t->truncated) code = CURLE_OK;
      if (t->too_large) error = body_too_large(t->max_body);
      if (t->out_of_memory) error = "out of memory";
    }
    auto done = std::move(t->done);
    if (code != CURLE_OK && !t->final_headers) {
      active.erase(it);
      deliver(done, Error{error});
      return;
    }
    HttpResponse response = std::move(t->response);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
    const char* final_url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &final_url) == CURLE_OK && final_url != nullptr)
      response.final_url = final_url;
    if (code != CURLE_OK) response.body_error = error;
    response.body_truncated = t->truncated;
    active.erase(it);
    deliver(done, std::move(response));
  }

  void run() {
    int running = 0;
    epoll_event events[64];
    while (!stopping.load()) {
      std::deque<Pending> incoming;
      {
        std::lock_guard lock(mu);
        incoming.swap(queue);
      }
      for (auto& p : incoming) {
        try {
          start(p);
        } catch (...) {
          // Memory ran out before the request was taken on.
          deliver(p.done, Error{"out of memory"});
        }
      }

      int wait_ms = 1000;
      if (deadline) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        wait_ms = static_cast<int>(std::clamp<long long>(left.count(), 0, 1000));
      }
      int n = epoll_wait(epoll.get(), events, 64, wait_ms);
      for (int i = 0; i < n; ++i) {
        if (events[i].data.fd == wake.get()) {
          std::uint64_t count;
          if (read(wake.get(), &count, sizeof count) < 0) {
            // Nothing to drain.
          }
          continue;
        }
        int mask = ((events[i].events & EPOLLIN) ? CURL_CSELECT_IN : 0) |
                   ((events[i].events & EPOLLOUT) ? CURL_CSELECT_OUT : 0) |
                   ((events[i].events & (EPOLLERR | EPOLLHUP)) ? CURL_CSELECT_ERR : 0);
        curl_multi_socket_action(multi.get(), events[i].data.fd, mask, &running);
      }
      if (deadline && std::chrono::steady_clock::now() >= *deadline) {
        deadline.reset();
        curl_multi_socket_action(multi.get(), CURL_SOCKET_TIMEOUT, 0, &running);
      }
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
        if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
      }
    }
    // Shutting down: whoever still waits gets a failure instead of silence.
    for (auto& t : active) {
      curl_multi_remove_handle(multi.get(), t.easy.get());
      deliver(t.done, Error{"the HTTP client was shut down"});
    }
    active.clear();
    std::deque<Pending> rest;
    {
      std::lock_guard lock(mu);
      rest.swap(queue);
    }
    for (auto& p : rest) deliver(p.done, Error{"the HTTP client was shut down"});
  }
};

HttpClient::HttpClient(Settings settings) : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() {
  if (impl_ && impl_->io.joinable()) {
    impl_->stopping = true;
    impl_->wake_up();
    impl_->io.join();
  }
}

Result<std::unique_ptr<HttpClient>> HttpClient::create(Settings settings) {
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return Error{curl_easy_strerror(global)};
  if (!settings.defaults_only && ca_bundle().empty()) return Error{"no root certificates were built in"};
  std::unique_ptr<HttpClient> client(new HttpClient(std::move(settings)));
  Impl& impl = *client->impl_;
  impl.defaults_only = client->settings_.defaults_only;
  impl.low_speed_bytes = client->settings_.low_speed_bytes;
  impl.low_speed_seconds = static_cast<long>(client->settings_.low_speed_time.count());
  impl.proxy = ProxySettings::from_environment();
  impl.multi.reset(curl_multi_init());
  impl.epoll = Fd(epoll_create1(EPOLL_CLOEXEC));
  impl.wake = Fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!impl.multi || impl.epoll.get() < 0 || impl.wake.get() < 0) return Error{"the HTTP library could not start"};
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = impl.wake.get();
  epoll_ctl(impl.epoll.get(), EPOLL_CTL_ADD, impl.wake.get(), &ev);
  curl_multi_setopt(impl.multi.get(), CURLMOPT_SOCKETFUNCTION, &Impl::on_socket);
  curl_multi_setopt(impl.multi.get(), CURLMOPT_SOCKETDATA, &impl);
  curl_multi_setopt(impl.multi.get(), CURLMOPT_TIMERFUNCTION, &Impl::on_timer);
  curl_multi_setopt(impl.multi.get(), CURLMOPT_TIMERDATA, &impl);
  try {
    impl.io = std::thread([&impl] { impl.run(); });
  } catch (const std::system_error& e) {
    return Error{e.what()};
  }
  return client;
}

void HttpClient::send(HttpRequest request, std::function<void(Result<HttpResponse>)> done) {
  {
    std::lock_guard lock(impl_->mu);
    impl_->queue.push_back({std::move(request), std::move(done)});
  }
  impl_->wake_up();
}

Result<HttpResponse> HttpClient::send_sync(HttpRequest request) {
  if (std::this_thread::get_id() == impl_->io.get_id())
    return Error{"send_sync called on the HTTP client's own thread"};
  std::promise<Result<HttpResponse>> p;
  auto answer = p.get_future();
  send(std::move(request), [&p](Result<HttpResponse> r) { p.set_value(std::move(r)); });
  return answer.get();
}

}  // namespace tovren::net
