// The desktop's HTTP client for the analytics sender: libcurl's easy interface, one
// request at a time on the sender's thread.
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>

#include <mutex>

#include "engine/device/AnalyticsSender.h"

namespace engine {

namespace {

class CurlPoster : public HttpPoster {
 public:
  CurlPoster() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
  }
  ~CurlPoster() override {
    if (curl_) curl_easy_cleanup(curl_);
  }
  CurlPoster(const CurlPoster&) = delete;
  CurlPoster& operator=(const CurlPoster&) = delete;

  HttpAnswer Post(const std::string& url, const std::string& apiKey, const std::string& body,
                  const std::atomic<bool>& cancel) override {
    if (!curl_) return {0, "libcurl did not start"};
    curl_easy_reset(curl_);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, ("X-Api-Key: " + apiKey).c_str());
    headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, +[](char*, std::size_t size, std::size_t n, void*) { return size * n; });
    // Checked several times a second: a game that closes does not wait for the timeout.
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, +[](void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
      return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
    });
    const CURLcode code = curl_easy_perform(curl_);
    curl_slist_free_all(headers);
    HttpAnswer answer;
    if (code == CURLE_OK) curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &answer.status);
    else answer.error = curl_easy_strerror(code);
    return answer;
  }

 private:
  CURL* curl_ = nullptr;
};

}  // namespace

std::unique_ptr<HttpPoster> MakeHttpPoster() { return std::make_unique<CurlPoster>(); }

}  // namespace engine
#endif
