// The collector's HTTP server over cpp-httplib: the one source of the module that
// `ledgerdash collect` opens. It uses nothing of the executable but the headers.
#include <httplib.h>

#include "app/analytics/Collector.h"

namespace ledgerdash::analytics {

namespace {

class HttpCollector final : public CollectorServer {
 public:
  explicit HttpCollector(const Hooks& hooks) : hooks_(hooks) {
    // A larger body is refused while it is read, before it fills memory.
    server_.set_payload_max_length(kMaxBatchBytes);
    // An answer's header and body are written apart: without this the body waits for
    // the client's delayed acknowledgement (some 40 ms a batch).
    server_.set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, with which a second collector on
    // the same port would silently take half the batches into its own store.
    server_.set_socket_options([](socket_t sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // A game page posts from its own origin: every answer allows it, and the browser's
    // preflight for the JSON body and the key header is answered without a body.
    server_.set_default_headers({{"Access-Control-Allow-Origin", "*"},
                                 {"Access-Control-Allow-Methods", "POST"},
                                 {"Access-Control-Allow-Headers", "Content-Type, X-Api-Key"}});
    server_.Options("/v1/batch", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    server_.Post("/v1/batch", [this](const httplib::Request& request, httplib::Response& response) {
      const bool hasKey = request.has_header("X-Api-Key");
      const std::string key = hasKey ? request.get_header_value("X-Api-Key") : std::string();
      const Answer answer = hooks_.answer(hasKey ? &key : nullptr, request.body);
      if (!answer.logLine.empty()) hooks_.log(request.remote_addr + " " + answer.logLine);
      response.status = answer.status;
      response.set_content(answer.body, "application/json");
    });
    server_.set_error_handler([this](const httplib::Request& request, httplib::Response& response) {
      if (!response.body.empty()) return;
      const std::string error = response.status == 413 ? "the batch is larger than " + std::to_string(kMaxBatchBytes) + " bytes"
                                                       : "no such request (POST /v1/batch takes batches)";
      hooks_.log(request.remote_addr + " " + std::to_string(response.status) + " " + error);
      response.set_content(Json{{"error", error}}.dump(), "application/json");
    });
  }

  int Bind(const ListenAddress& address) override {
    if (address.port == 0) return server_.bind_to_any_port(address.host);
    return server_.bind_to_port(address.host, address.port) ? address.port : -1;
  }
  void Serve() override { server_.listen_after_bind(); }
  void Stop() override { server_.stop(); }

 private:
  Hooks hooks_;
  httplib::Server server_;
};

}  // namespace

}  // namespace ledgerdash::analytics

extern "C" __attribute__((visibility("default"))) ledgerdash::analytics::CollectorServer* ledgerdash_collector_server(
    const ledgerdash::analytics::CollectorServer::Hooks& hooks) {
  return new ledgerdash::analytics::HttpCollector(hooks);
}
