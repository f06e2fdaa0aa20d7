/*
 * Opens a shared library by name, fills a table of function pointers from it and runs its global
 * init, keeping the outcome per name. Failures are kept as well: a later call for the same name
 * gets the stored error without another try.
 */
#ifndef __EMSCRIPTEN__
#include "engine/device/CurlLibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace engine {

namespace {

template <typename Call>
bool Find(void* handle, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(handle, name));
  return call != nullptr;
}

}  // namespace

const CurlCalls* OpenCurl(const std::string& library, std::string& error) {
  struct Opened {
    CurlCalls calls;
    std::string error;
  };
  static std::mutex mutex;
  static std::map<std::string, Opened> opened;
  // Held through the global init, so a second thread asking for the same name waits for a finished
  // entry.
  const std::lock_guard lock(mutex);
  // A std::map does not move its elements when others are added, so a pointer returned earlier
  // stays valid.
  auto [it, fresh] = opened.try_emplace(library);
  Opened& entry = it->second;
  if (fresh) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    CurlCalls& c = entry.calls;
    if (handle == nullptr) {
      const char* why = dlerror();
      entry.error = "cannot open " + library + (why ? std::string(": ") + why : std::string());
    } else if (!(Find(handle, "curl_global_init", c.globalInit) && Find(handle, "curl_easy_init", c.easyInit) &&
                 Find(handle, "curl_easy_cleanup", c.easyCleanup) && Find(handle, "curl_easy_reset", c.easyReset) &&
                 Find(handle, "curl_easy_setopt", c.easySetopt) && Find(handle, "curl_easy_perform", c.easyPerform) &&
                 Find(handle, "curl_easy_getinfo", c.easyGetinfo) &&
                 Find(handle, "curl_easy_strerror", c.easyStrerror) &&
                 Find(handle, "curl_slist_append", c.slistAppend) &&
                 Find(handle, "curl_slist_free_all", c.slistFreeAll))) {
      entry.error = library + " lacks a libcurl call";
      // Pointers already found now dangle, but the error set above keeps the table from being
      // handed out.
      dlclose(handle);
    } else if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      entry.error = library + " did not start";
    }
  }
  error = entry.error;
  return error.empty() ? &entry.calls : nullptr;
}

}  // namespace engine
#endif
