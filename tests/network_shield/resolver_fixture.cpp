#include "resolver_fixture.hpp"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace tovren::testing {

// Keeps httplib and the thread out of the header, behind impl_.
struct ResolverFixture::Impl {
  httplib::Server server;
  std::thread thread;
  // mutable so the const requests() can lock it.
  mutable std::mutex mu;
  std::map<std::string, ResolverReply> replies;
  std::vector<ResolverRequest> requests;
};

ResolverFixture::ResolverFixture() : impl_(std::make_unique<Impl>()) {
  // The pattern accepts any prefix, so /cf, /mullvad and /quad9 all land here; the recorded path
  // tells them apart.
  impl_->server.Get(R"(.*/dns-query)", [this](const httplib::Request& req, httplib::Response& res) {
    ResolverRequest r{req.path, req.get_param_value("name"), req.get_param_value("type"),
                      req.get_header_value("Accept")};
    // Names without a stored reply get this NOERROR answer with no records; the stored reply is
    // copied under the lock and sent after it is released.
    ResolverReply reply{200, R"({"Status":0,"TC":false,"RD":true,"RA":true,"AD":false,"CD":false})"};
    {
      std::lock_guard lock(impl_->mu);
      impl_->requests.push_back(r);
      if (auto it = impl_->replies.find(r.name); it != impl_->replies.end()) reply = it->second;
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.content_type);
  });
  // Lets the system pick a free port, so concurrent fixtures do not collide.
  const int port = impl_->server.bind_to_any_port("127.0.0.1");
  origin_ = "http://127.0.0.1:" + std::to_string(port);
  // The thread uses this, so the fixture must outlive it; the destructor joins before impl_ goes
  // away.
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // stop() before the accept loop runs would be lost, so wait for the loop to start.
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ResolverFixture::~ResolverFixture() {
  // Without stop() the accept loop never ends and join() would block forever.
  impl_->server.stop();
  impl_->thread.join();
}

void ResolverFixture::answer(const std::string& name, ResolverReply reply) {
  std::lock_guard lock(impl_->mu);
  impl_->replies[name] = std::move(reply);
}

std::vector<ResolverRequest> ResolverFixture::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests;
}

std::string read_real_fixture(const std::string& file) {
  // Opened in binary mode so the recorded bytes reach the test unchanged.
  std::ifstream in(std::string(TOVREN_REAL_FIXTURES) + "/" + file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tovren::testing
