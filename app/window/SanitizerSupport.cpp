// Builds with the address sanitizer: the graphics driver's own one-time allocations
// are not the game's leaks. Every library loaded once the context exists stays loaded
// to the end (so the leak report can name it), and allocations from the driver stack
// are left out of the report.
#include "app/window/SanitizerSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <cstddef>
#include <link.h>

extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "leak:libGLX_mesa.so\n"
         "leak:libGLX.so\n"
         "leak:libGL.so\n"
         "leak:libGLdispatch.so\n"
         "leak:_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libX11.so\n"
         "leak:libxcb\n"
         "leak:libglfw.so\n"
         "leak:libdrm\n"
         "leak:libexpat.so\n";
}
#endif

namespace ledgerdash {

void KeepGraphicsLibrariesLoaded() {
#if defined(__SANITIZE_ADDRESS__)
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
}

}  // namespace ledgerdash
