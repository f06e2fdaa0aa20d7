#pragma once
// While a FullStorage lives, writing to any file fails as on a full disk: the
// process's file size limit is zero (or `bytes`: a file may grow to that size, so a
// write across it is cut short), and the signal that would end the process for it
// is ignored. Works for root too, where permissions stop nothing.
#include <csignal>

#include <sys/resource.h>

namespace testing_support {

class FullStorage {
 public:
  explicit FullStorage(rlim_t bytes = 0) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    const rlimit none{bytes, previous_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &none);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FullStorage() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FullStorage(const FullStorage&) = delete;
  FullStorage& operator=(const FullStorage&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

}  // namespace testing_support
