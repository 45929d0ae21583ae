// A small program for the Windows command-runner tests: what it prints, how long it lives and
// how it exits are chosen by its arguments. Modes that tell the test their process id write it
// to the file named after the mode.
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

#include "core/command.h"

namespace {

// The arguments as the child received them in UTF-16.
std::vector<std::wstring> wideArgs() {
  int n = 0;
  wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::wstring> out(w, w + n);
  LocalFree(w);
  return out;
}

std::string wideToUtf8(const std::wstring& w) {
  const int len = static_cast<int>(w.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), len, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), len, s.data(), n, nullptr, nullptr);
  return s;
}

// This process's id, written in one go where a test looks for it.
void writePid(const char* path) {
  const std::string tmp = std::string(path) + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fprintf(f, "%lu", GetCurrentProcessId());
    std::fclose(f);
    MoveFileExA(tmp.c_str(), path, MOVEFILE_REPLACE_EXISTING);
  }
}

DWORD readPid(const char* path) {
  unsigned long pid = 0;
  if (FILE* f = std::fopen(path, "r")) {
    if (std::fscanf(f, "%lu", &pid) != 1) pid = 0;
    std::fclose(f);
  }
  return pid;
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
  if (mode == "hold" && argc > 2) {  // tells the test it runs and who it is, then outlives it
    writePid(argv[2]);
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return 0;
  }
  if (mode == "flood" && argc > 2) {  // prints reply lines without end, as a runaway ping would
    writePid(argv[2]);
    const std::string line = "Reply from 10.44.0.1: bytes=32 time=1ms TTL=64\r\n";
    std::string block;
    while (block.size() < 64 * 1024) block += line;
    for (;;) {
      if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size()) return 3;
      std::fflush(stdout);
    }
  }
  if (mode == "parent" && argc > 2) {  // runs "hold" through the runner, then exits under it
    const std::string self = wideToUtf8(wideArgs()[0]);
    std::thread run([&] {
      pelloran::core::runCommand(pelloran::core::Context::background(), self, {"hold", argv[2]});
    });
    for (int i = 0; i < 1500 && readPid(argv[2]) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::_Exit(readPid(argv[2]) != 0 ? 0 : 4);  // the runner still waits on its child
  }
  return 2;
}
