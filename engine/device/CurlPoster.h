#pragma once
// The desktop's HTTP client for the analytics sender: libcurl, opened at run time the
// first time a poster is made, so that a run that never posts never loads it (nor the
// TLS library under it).
#include <memory>

#include "engine/device/AnalyticsSender.h"

namespace engine {

// A poster over the libcurl found under `library` (the first poster for a name opens it
// and it stays open). When it cannot be opened, every post answers an error naming it.
std::unique_ptr<HttpPoster> MakeCurlPoster(const char* library = "libcurl.so.4");

}  // namespace engine
