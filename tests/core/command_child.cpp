// A small program for the Windows command-runner tests: what it prints, how long it lives and
// how it exits are chosen by its arguments.
#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  // Exact bytes: no CRLF translation.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "args") {  // each argument as received, one per line
    for (int i = 2; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    return 0;
  }
  if (mode == "mixed") {
    std::fputs("out1\n", stdout);
    std::fflush(stdout);
    std::fputs("err1\n", stderr);
    std::fflush(stderr);
    std::fputs("out2\n", stdout);
    return 0;
  }
  if (mode == "exit") {
    std::fputs("partial\n", stdout);
    return argc > 2 ? std::atoi(argv[2]) : 1;
  }
  if (mode == "sleep") {
    std::fputs("first\n", stdout);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(30));
    std::fputs("never\n", stdout);
    return 0;
  }
  if (mode == "hold" && argc > 2) {  // tells the test it runs, then outlives it
    if (FILE* f = std::fopen(argv[2], "w")) std::fclose(f);
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return 0;
  }
  return 2;
}
