/*
 * Decides what the collector answers, while the HTTP work is left to a module loaded at run time.
 * OpenCollectorModule yields the factory that the Collector's constructor calls, and the server
 * made by it calls back into AnswerBatch for each batch. The calls go in order: open the module,
 * construct, Bind, then Serve with the store.
 */
#include "app/analytics/Collector.h"

#include <arpa/inet.h>
#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>

namespace ledgerdash::analytics {

namespace {

// Gives client and log the same reason: 401 with "no X-Api-Key" logs "401 no X-Api-Key".
Answer Refuse(int status, const std::string& error) {
  return {status, Json{{"error", error}}.dump(), std::to_string(status) + " " + error};
}

}  // namespace

Answer AnswerBatch(BatchStore& store, std::string_view apiKey, const std::string* givenKey, std::string_view body) {
  // The key is checked before the body is parsed. An empty `apiKey` turns the check off.
  if (!apiKey.empty() && (givenKey == nullptr || *givenKey != apiKey)) {
    return Refuse(401, givenKey == nullptr ? "no X-Api-Key" : "wrong X-Api-Key");
  }
  const BatchRead read = ReadBatch(body);
  if (read.status == BatchRead::Status::TooLarge) return Refuse(413, read.error);
  if (read.status == BatchRead::Status::Bad) return Refuse(400, read.error);
  const AppendResult stored = store.Append(read.batch);
  if (!stored.ok) return Refuse(500, stored.error);
  // A duplicate gets 200 as well, and `logLine` stays empty.
  return {200, Json{{"stored", stored.stored}, {"duplicate", stored.duplicate}}.dump(), {}};
}

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  ListenAddress address{"127.0.0.1", 0};
  std::string_view port = text;
  // The last colon splits, so "::1:8080" gives host "::1" and port 8080. ":8080" keeps the
  // loopback host, and "host:" fails below on its empty port.
  if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    if (colon > 0) address.host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
  }
  // from_chars takes a minus sign for an int, hence the check below 0. Port 0 passes: Bind then
  // reports the port chosen.
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), address.port);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || address.port < 0 ||
      address.port > 65535) {
    return std::nullopt;
  }
  return address;
}

bool IsLoopback(std::string_view host) {
  // inet_pton needs a terminated string, which a string_view does not promise. Names other than
  // "localhost" are not resolved and count as not loopback.
  const std::string text(host);
  unsigned char address[16];
  if (::inet_pton(AF_INET, text.c_str(), address) == 1) return address[0] == 127;
  if (::inet_pton(AF_INET6, text.c_str(), address) == 1) {
    static constexpr unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::equal(std::begin(address), std::end(address), std::begin(kLoopback));
  }
  return host == "localhost";
}

MakeCollectorServer OpenCollectorModule(std::string& error) {
  static std::mutex mutex;
  static MakeCollectorServer make = nullptr;
  static std::string openError;
  static bool tried = false;
  // Held to the end, so a second caller waits for the first attempt and then reads its result. A
  // failure is kept too: the module is not tried again in this process.
  const std::lock_guard lock(mutex);
  if (!tried) {
    tried = true;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
      openError = "cannot find the executable's folder: " + ec.message();
    } else if (const std::string path = (exe.parent_path() / kCollectorModule).string();
               void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      // The handle is never closed, since the entry point and the servers it makes run code inside
      // the module.
      make = reinterpret_cast<MakeCollectorServer>(dlsym(module, kCollectorEntry));
      if (make == nullptr) openError = path + " has no " + kCollectorEntry;
    } else {
      // dlerror names the file first: the reason is what follows it.
      const char* reason = dlerror();
      std::string why = reason != nullptr ? reason : "unknown error";
      if (why.starts_with(path + ": ")) why.erase(0, path.size() + 2);
      openError = "cannot open the collector module " + path + ": " + why;
    }
  }
  error = openError;
  return make;
}

Collector::Collector(std::string apiKey, LogSink log, MakeCollectorServer make, ConnectionLimits limits)
    : apiKey_(std::move(apiKey)) {
  CollectorServer::Hooks hooks;
  // Requests are answered only while Serve runs, after it has set the store.
  hooks.answer = [this](const std::string* givenKey, std::string_view body) {
    return AnswerBatch(*store_, apiKey_, givenKey, body);
  };
  hooks.log = std::move(log);
  hooks.limits = limits;
  // `hooks` ends with this constructor, so the module must copy what it keeps of it. `make` must
  // not be null.
  server_.reset(make(hooks));
}

bool Collector::Serve(BatchStore& store) {
  // The store is only borrowed and must outlive the Serve call.
  store_ = &store;
  return server_->Serve();
}

}  // namespace ledgerdash::analytics
