// LD_PRELOAD shim that counts buffer swaps, for the window benchmarks. It works for any GLFW
// program: GLFW looks glXSwapBuffers up with dlsym on libGL, so dlsym is wrapped too.
//
//   SWAP_COUNTER_FILE=/path LD_PRELOAD=libswap_counter.so program
//
// After every swap the file holds one line: "<swaps> <first swap, CLOCK_REALTIME ns>".
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapFn)(void* display, unsigned long drawable);
typedef void* (*DlsymFn)(void* handle, const char* name);

static SwapFn realSwap;
static uint64_t swaps, firstNs;

static DlsymFn realDlsym(void) {
  static DlsymFn fn;
  if (!fn) fn = (DlsymFn)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
  if (!fn) fn = (DlsymFn)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
  return fn;
}

static void record(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  if (swaps++ == 0) firstNs = (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
  const char* path = getenv("SWAP_COUNTER_FILE");
  if (!path) return;
  char line[64];
  int n = snprintf(line, sizeof line, "%llu %llu\n", (unsigned long long)swaps,
                   (unsigned long long)firstNs);
  // Written in place: a reader sees the old line or the new one, both complete.
  int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (pwrite(fd, line, (size_t)n, 0) < 0) {
  }
  close(fd);
}

void glXSwapBuffers(void* display, unsigned long drawable) {
  if (!realSwap) realSwap = (SwapFn)realDlsym()(RTLD_NEXT, "glXSwapBuffers");
  record();
  if (realSwap) realSwap(display, drawable);
}

static void countedSwap(void* display, unsigned long drawable) {
  record();
  realSwap(display, drawable);
}

void* dlsym(void* handle, const char* name) {
  void* p = realDlsym()(handle, name);
  if (p && strcmp(name, "glXSwapBuffers") == 0) {
    realSwap = (SwapFn)p;
    return (void*)countedSwap;
  }
  return p;
}
