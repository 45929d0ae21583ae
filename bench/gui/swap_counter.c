// LD_PRELOAD shim that counts frames shown, for the window benchmarks: buffer swaps, and copies
// of part of the back buffer (a window that keeps its last frame shows a frame with one). It
// works for any GLFW program: GLFW looks glXSwapBuffers and glXGetProcAddressARB up with dlsym on
// libGL, so dlsym is wrapped too, and the copy is looked up through the latter.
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

typedef void (*CopyFn)(void* display, unsigned long drawable, int x, int y, int w, int h);
typedef void (*AnyFn)(void);
typedef AnyFn (*GetProcFn)(const unsigned char* name);
static CopyFn realCopy;
static GetProcFn realGetProc;

static void countedCopy(void* display, unsigned long drawable, int x, int y, int w, int h) {
  record();
  realCopy(display, drawable, x, y, w, h);
}

static AnyFn countedGetProc(const unsigned char* name) {
  AnyFn p = realGetProc(name);
  if (p && strcmp((const char*)name, "glXCopySubBufferMESA") == 0) {
    realCopy = (CopyFn)p;
    return (AnyFn)countedCopy;
  }
  return p;
}

void* dlsym(void* handle, const char* name) {
  void* p = realDlsym()(handle, name);
  if (p && strcmp(name, "glXSwapBuffers") == 0) {
    realSwap = (SwapFn)p;
    return (void*)countedSwap;
  }
  if (p && (strcmp(name, "glXGetProcAddressARB") == 0 || strcmp(name, "glXGetProcAddress") == 0)) {
    realGetProc = (GetProcFn)p;
    return (void*)countedGetProc;
  }
  return p;
}
