// libcurl's easy interface, one request at a time on the sender's thread. The library
// is opened with dlopen: its header gives the types only, the engine does not link it.
#ifndef __EMSCRIPTEN__
#include "engine/device/CurlPoster.h"

#include "engine/device/AnalyticsFormat.h"
#include "engine/device/CurlLibrary.h"

namespace engine {

namespace {

// Reuses one easy handle for its posts, so two threads must not post through the same object at
// once. If setup fails, curl_ stays null and Post answers with the stored error and status 0,
// which the sender treats as a retry.
class CurlPoster : public HttpPoster {
 public:
  explicit CurlPoster(const std::string& library) {
    curl_calls_ = OpenCurl(library, error_);
    if (curl_calls_ == nullptr) return;
    curl_ = curl_calls_->easyInit();
    if (curl_ == nullptr) error_ = "libcurl did not start";
  }
  ~CurlPoster() override {
    if (curl_) curl_calls_->easyCleanup(curl_);
  }
  CurlPoster(const CurlPoster&) = delete;
  CurlPoster& operator=(const CurlPoster&) = delete;

  HttpAnswer Post(const std::string& url, const std::string& apiKey, const std::string& body,
                  const std::atomic<bool>& cancel) override {
    if (!curl_) return {0, error_};
    const CurlCalls& c = *curl_calls_;
    // Clears the previous request's options but keeps live connections, so the next batch can
    // reuse one.
    c.easyReset(curl_);
    curl_slist* headers = c.slistAppend(nullptr, "Content-Type: application/json");
    headers = c.slistAppend(headers, (std::string(analytics::kApiKeyHeader) + ": " + apiKey).c_str());
    headers = c.slistAppend(headers, "Expect:");  // no 100-continue round trip
    c.easySetopt(curl_, CURLOPT_URL, url.c_str());
    c.easySetopt(curl_, CURLOPT_HTTPHEADER, headers);
    // libcurl does not copy this buffer; `body` has to outlive easyPerform, which it does here.
    // The size is passed separately, so the length does not depend on a terminating zero.
    c.easySetopt(curl_, CURLOPT_POSTFIELDS, body.data());
    c.easySetopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    c.easySetopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    c.easySetopt(curl_, CURLOPT_NOSIGNAL, 1L);
    c.easySetopt(curl_, CURLOPT_CONNECTTIMEOUT, 10L);
    c.easySetopt(curl_, CURLOPT_TIMEOUT, 30L);
    // Without a write callback libcurl prints the response to stdout. Returning less than the full
    // size would abort the transfer.
    curl_write_callback discard = +[](char*, std::size_t size, std::size_t n, void*) { return size * n; };
    c.easySetopt(curl_, CURLOPT_WRITEFUNCTION, discard);
    // Checked several times a second: a game that closes does not wait for the timeout.
    c.easySetopt(curl_, CURLOPT_NOPROGRESS, 0L);
    c.easySetopt(curl_, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
    // A nonzero return aborts the transfer, and easyPerform then reports an error instead of a
    // status.
    curl_xferinfo_callback cancelled = +[](void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
      return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
    };
    c.easySetopt(curl_, CURLOPT_XFERINFOFUNCTION, cancelled);
    const CURLcode code = c.easyPerform(curl_);
    // The list must live until the transfer ends, and libcurl leaves freeing it to the caller.
    c.slistFreeAll(headers);
    HttpAnswer answer;
    // An HTTP error such as 500 still counts as CURLE_OK here, so its status reaches JudgeAnswer;
    // status 0 is left for transfers that failed.
    if (code == CURLE_OK) c.easyGetinfo(curl_, CURLINFO_RESPONSE_CODE, &answer.status);
    else answer.error = c.easyStrerror(code);
    return answer;
  }

 private:
  std::string error_;
  const CurlCalls* curl_calls_ = nullptr;
  CURL* curl_ = nullptr;
};

}  // namespace

std::unique_ptr<HttpPoster> MakeCurlPoster(const char* library) { return std::make_unique<CurlPoster>(library); }

std::unique_ptr<HttpPoster> MakeHttpPoster() { return MakeCurlPoster(); }

}  // namespace engine
#endif
