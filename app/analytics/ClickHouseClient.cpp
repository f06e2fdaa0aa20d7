#include "app/analytics/ClickHouseClient.h"

#include <algorithm>

#include "engine/device/CurlLibrary.h"

namespace ledgerdash::analytics {

namespace {

// ClickHouse's error text is "Code: N, e.displayText() = DB::Exception: ...": its first
// line, kept short.
std::string FirstLine(std::string_view text) {
  constexpr std::size_t kMax = 300;
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  std::string line(text.substr(0, kMax));
  if (text.size() > kMax) line += "...";
  return line;
}

// "http://user:secret@host:8123/" shown as "http://host:8123/".
std::string WithoutCredentials(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const std::size_t hostStart = scheme + 3;
  const std::size_t hostEnd = std::min(url.find_first_of("/?#", hostStart), url.size());
  const std::size_t at = url.rfind('@', hostEnd - 1);
  if (at == std::string::npos || at < hostStart) return url;
  return url.substr(0, hostStart) + url.substr(at + 1);
}

std::size_t Collect(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

}  // namespace

std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

ClickHouseClient::ClickHouseClient(std::string url, long timeoutSeconds)
    : url_(std::move(url)), shownUrl_(WithoutCredentials(url_)), timeoutSeconds_(timeoutSeconds) {
  if (!url_.starts_with("http://") && !url_.starts_with("https://")) {
    error_ = "the ClickHouse address \"" + shownUrl_ + "\" is not http://HOST:PORT";
    return;
  }
  curl_ = engine::OpenCurl(engine::kCurlLibrary, error_);
}

ClickHouseClient::~ClickHouseClient() {
  for (void* handle : idle_) curl_->easyCleanup(static_cast<CURL*>(handle));
}

void* ClickHouseClient::TakeHandle() {
  {
    const std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      void* handle = idle_.back();
      idle_.pop_back();
      return handle;
    }
  }
  return curl_->easyInit();
}

void ClickHouseClient::GiveBack(void* handle) {
  const std::lock_guard lock(mutex_);
  idle_.push_back(handle);
}

ClickHouseAnswer ClickHouseClient::Run(std::string_view sql, std::string_view data,
                                       const std::vector<std::string>& settings) {
  ClickHouseAnswer answer;
  if (!error_.empty()) {
    answer.error = error_;
    return answer;
  }
  CURL* curl = static_cast<CURL*>(TakeHandle());
  if (curl == nullptr) {
    answer.error = "libcurl did not start";
    return answer;
  }
  const engine::CurlCalls& c = *curl_;
  c.easyReset(curl);
  std::string url = url_ + (url_.find('?') == std::string::npos ? "?" : "&") + "query=" + UrlEncode(sql);
  for (const std::string& setting : settings) url += "&" + setting;
  curl_slist* headers = c.slistAppend(nullptr, "Content-Type: text/plain; charset=utf-8");
  headers = c.slistAppend(headers, "Expect:");  // no 100-continue round trip
  c.easySetopt(curl, CURLOPT_URL, url.c_str());
  c.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
  c.easySetopt(curl, CURLOPT_POST, 1L);
  c.easySetopt(curl, CURLOPT_POSTFIELDS, data.data());
  c.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
  c.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  c.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  c.easySetopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
  c.easySetopt(curl, CURLOPT_TIMEOUT, timeoutSeconds_);
  std::string body;
  curl_write_callback collect =
      +[](char* text, std::size_t size, std::size_t n, void* out) { return Collect(text, size, n, out); };
  c.easySetopt(curl, CURLOPT_WRITEFUNCTION, collect);
  c.easySetopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode code = c.easyPerform(curl);
  c.slistFreeAll(headers);
  if (code == CURLE_OK) {
    c.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.ok = answer.status == 200;
    if (answer.ok) answer.body = std::move(body);
    else answer.error = "ClickHouse answered " + std::to_string(answer.status) + ": " + FirstLine(body);
  } else {
    answer.error = "cannot reach ClickHouse at " + shownUrl_ + ": " + c.easyStrerror(code);
  }
  GiveBack(curl);
  return answer;
}

}  // namespace ledgerdash::analytics
