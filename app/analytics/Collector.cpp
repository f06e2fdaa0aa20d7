#include "app/analytics/Collector.h"

#include <charconv>

#include <httplib.h>

namespace ledgerdash::analytics {

namespace {

Answer Refuse(int status, const std::string& error) {
  return {status, Json{{"error", error}}.dump(), std::to_string(status) + " " + error};
}

}  // namespace

Answer AnswerBatch(BatchStore& store, std::string_view apiKey, const std::string* givenKey, std::string_view body) {
  if (!apiKey.empty() && (givenKey == nullptr || *givenKey != apiKey)) {
    return Refuse(401, givenKey == nullptr ? "no X-Api-Key" : "wrong X-Api-Key");
  }
  const BatchRead read = ReadBatch(body);
  if (read.status == BatchRead::Status::TooLarge) return Refuse(413, read.error);
  if (read.status == BatchRead::Status::Bad) return Refuse(400, read.error);
  const AppendResult stored = store.Append(read.batch);
  if (!stored.ok) return Refuse(500, stored.error);
  return {200, Json{{"stored", stored.stored}, {"duplicate", stored.duplicate}}.dump(), {}};
}

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  ListenAddress address{"127.0.0.1", 0};
  std::string_view port = text;
  if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    if (colon > 0) address.host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
  }
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), address.port);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || address.port < 0 || address.port > 65535) {
    return std::nullopt;
  }
  return address;
}

Collector::Collector(BatchStore& store, std::string apiKey, LogSink log)
    : store_(store), apiKey_(std::move(apiKey)), log_(std::move(log)), server_(std::make_unique<httplib::Server>()) {
  // A larger body is refused while it is read, before it fills memory.
  server_->set_payload_max_length(kMaxBatchBytes);
  // An answer's header and body are written apart: without this the body waits for
  // the client's delayed acknowledgement (some 40 ms a batch).
  server_->set_tcp_nodelay(true);
  // The library's default also sets SO_REUSEPORT, with which a second collector on
  // the same port would silently take half the batches into its own store.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // A game page posts from its own origin: every answer allows it, and the browser's
  // preflight for the JSON body and the key header is answered without a body.
  server_->set_default_headers({{"Access-Control-Allow-Origin", "*"},
                                {"Access-Control-Allow-Methods", "POST"},
                                {"Access-Control-Allow-Headers", "Content-Type, X-Api-Key"}});
  server_->Options("/v1/batch", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
  server_->Post("/v1/batch", [this](const httplib::Request& request, httplib::Response& response) {
    const bool hasKey = request.has_header("X-Api-Key");
    const std::string key = hasKey ? request.get_header_value("X-Api-Key") : std::string();
    const Answer answer = AnswerBatch(store_, apiKey_, hasKey ? &key : nullptr, request.body);
    if (!answer.logLine.empty()) log_(request.remote_addr + " " + answer.logLine);
    response.status = answer.status;
    response.set_content(answer.body, "application/json");
  });
  server_->set_error_handler([this](const httplib::Request& request, httplib::Response& response) {
    if (!response.body.empty()) return;
    const std::string error = response.status == 413 ? "the batch is larger than " + std::to_string(kMaxBatchBytes) + " bytes"
                                                     : "no such request (POST /v1/batch takes batches)";
    log_(request.remote_addr + " " + std::to_string(response.status) + " " + error);
    response.set_content(Json{{"error", error}}.dump(), "application/json");
  });
}

Collector::~Collector() = default;

int Collector::Bind(const ListenAddress& address) {
  if (address.port == 0) return server_->bind_to_any_port(address.host);
  return server_->bind_to_port(address.host, address.port) ? address.port : -1;
}

void Collector::Serve() { server_->listen_after_bind(); }

void Collector::Stop() { server_->stop(); }

}  // namespace ledgerdash::analytics
