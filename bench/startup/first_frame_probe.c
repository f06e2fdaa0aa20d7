// Preloaded into the window to time its start: the first glfwSwapBuffers prints the
// milliseconds since the process was started (exec), and the processor time its
// threads spent (which a loaded machine inflates less), then ends the process.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double StartedAtSeconds(void) {
  // Field 22 of /proc/self/stat: the start time in clock ticks since boot.
  FILE* f = fopen("/proc/self/stat", "r");
  if (!f) return 0;
  char buffer[4096];
  size_t n = fread(buffer, 1, sizeof buffer - 1, f);
  fclose(f);
  buffer[n] = 0;
  char* p = buffer;
  for (char* q = buffer; *q; ++q) {
    if (*q == ')') p = q;  // the command name may hold spaces: count after its last ')'
  }
  int field = 2;
  unsigned long long start = 0;
  for (char* q = p + 1; *q; ++q) {
    if (*q == ' ') {
      ++field;
      if (field == 22) {
        start = strtoull(q + 1, NULL, 10);
        break;
      }
    }
  }
  return (double)start / (double)sysconf(_SC_CLK_TCK);
}

void glfwSwapBuffers(void* window) {
  void (*real)(void*) = (void (*)(void*))dlsym(RTLD_NEXT, "glfwSwapBuffers");
  if (real) real(window);
  struct timespec now;
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double ms = ((double)now.tv_sec + (double)now.tv_nsec * 1e-9 - StartedAtSeconds()) * 1000.0;
  struct timespec cpu;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  const double cpuMs = ((double)cpu.tv_sec + (double)cpu.tv_nsec * 1e-9) * 1000.0;
  fprintf(stderr, "first frame after %.0f ms (processor %.0f ms)\n", ms, cpuMs);
  _exit(0);
}
