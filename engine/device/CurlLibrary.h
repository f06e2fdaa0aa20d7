#pragma once
// libcurl, opened with dlopen the first time a caller needs it, so that a run that never
// makes a request never loads it (nor the TLS library under it). Its header gives the
// types only: nothing links libcurl. The desktop's analytics poster and the collector's
// ClickHouse client share it.
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>

#include <string>

namespace engine {

// The easy-interface calls, looked up in the opened library.
struct CurlCalls {
  decltype(&::curl_global_init) globalInit = nullptr;
  decltype(&::curl_easy_init) easyInit = nullptr;
  decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&::curl_easy_reset) easyReset = nullptr;
  decltype(&::curl_easy_setopt) easySetopt = nullptr;
  decltype(&::curl_easy_perform) easyPerform = nullptr;
  decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&::curl_easy_strerror) easyStrerror = nullptr;
  decltype(&::curl_slist_append) slistAppend = nullptr;
  decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
};

// Opens `library` once per name (it stays open), looks its calls up and runs the
// one-time global init. Null, with `error` saying why, when the library or one of its
// calls is missing. Thread-safe.
const CurlCalls* OpenCurl(const std::string& library, std::string& error);

inline constexpr const char* kCurlLibrary = "libcurl.so.4";

}  // namespace engine
#endif
