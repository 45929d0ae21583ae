// A small program for the Windows command-runner tests: what it prints, how long it lives and
// how it exits are chosen by its arguments.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The arguments as the child received them in UTF-16.
std::vector<std::wstring> wideArgs() {
  int n = 0;
  wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::wstring> out(w, w + n);
  LocalFree(w);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Exact bytes: no CRLF translation.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "args") {  // each argument as received, one per line
    for (int i = 2; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    return 0;
  }
  if (mode == "wargs") {  // each argument as received, non-ASCII as \uXXXX code units
    const auto args = wideArgs();
    for (size_t i = 2; i < args.size(); ++i) {
      std::string line = "[";
      for (wchar_t c : args[i]) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(c));
        line += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string(esc);
      }
      std::printf("%s]\n", line.c_str());
    }
    return 0;
  }
  if (mode == "oem" && argc > 2) {  // its argument in the OEM code page, as system commands write
    const std::wstring text = wideArgs()[2];
    const int len = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_OEMCP, 0, text.data(), len, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_OEMCP, 0, text.data(), len, bytes.data(), n, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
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
