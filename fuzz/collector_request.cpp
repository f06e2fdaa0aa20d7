// Any bytes as one client connection to the collector, through the server module's own
// request handling (cpp-httplib's parse and routing, then the batch answerer): no
// crash, no hang, and the store changes only when a batch was answered 200.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/analytics/BatchStore.h"
#include "app/analytics/Collector.h"

namespace {

namespace fs = std::filesystem;
using namespace ledgerdash::analytics;

// Every file's size: the store only appends, so any write shows.
std::map<std::string, std::uintmax_t> Sizes(const fs::path& folder) {
  std::map<std::string, std::uintmax_t> sizes;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) sizes[entry.path().string()] = entry.file_size();
  }
  return sizes;
}

// A store in memory-backed space where there is some: each stored batch is synced.
fs::path StoreFolder() {
  std::string pattern = (fs::exists("/dev/shm") ? std::string("/dev/shm") : fs::temp_directory_path().string()) +
                        "/fuzz-collector-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

struct FuzzCollector {
  fs::path folder = StoreFolder();
  BatchStore store{folder, "fuzz"};
  std::unique_ptr<CollectorServer> server;

  FuzzCollector() {
    if (!store.error().empty()) std::abort();
    CollectorServer::Hooks hooks;
    hooks.answer = [this](const std::string* key, std::string_view body) {
      return AnswerBatch(store, "fuzz-key", key, body);
    };
    hooks.log = [](const std::string& line) {
      if (line.empty() || line.find('\n') != std::string::npos) std::abort();
    };
    server.reset(ledgerdash_collector_server(hooks));
  }
  ~FuzzCollector() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

// Reads the answers one after another (each a status line, headers and a body of its
// Content-Length): whether one was a 200. Anything else written is a fault.
bool Stored(std::string_view answers) {
  bool stored = false;
  while (!answers.empty()) {
    const std::size_t head = answers.find("\r\n\r\n");
    if (!answers.starts_with("HTTP/1.1 ") || head == std::string_view::npos || head < 12) std::abort();
    stored = stored || answers.substr(9, 4) == "200 ";
    std::size_t length = 0;
    if (const std::size_t field = answers.substr(0, head).find("\r\nContent-Length: ");
        field != std::string_view::npos) {
      length = std::strtoul(answers.data() + field + 18, nullptr, 10);
    }
    // An answer to HEAD names its body's length without the body.
    const std::string_view rest = answers.substr(head + 4);
    if (rest.empty() || rest.starts_with("HTTP/1.1 ")) length = 0;
    if (length > rest.size()) std::abort();
    answers.remove_prefix(head + 4 + length);
  }
  return stored;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzCollector collector;
  const auto before = Sizes(collector.folder);
  const std::string answers =
      collector.server->AnswerBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!Stored(answers) && Sizes(collector.folder) != before) std::abort();
  return 0;
}
