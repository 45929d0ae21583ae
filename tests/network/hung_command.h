// A stand-in system command, first on PATH while the object lives, that never ends by itself:
// it reports its process ID through a FIFO (a latch the test waits on) and then blocks until it
// is killed. Linux only; the runner looks command names up on PATH.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

namespace pelloran::testing {

class HungCommand {
 public:
  explicit HungCommand(const std::string& name) {
    char dir[] = "/tmp/pelloran-hung-XXXXXX";
    if (::mkdtemp(dir) == nullptr) return;
    dir_ = dir;
    fifo_ = dir_ + "/started";
    script_ = dir_ + "/" + name;
    ::mkfifo(fifo_.c_str(), 0600);
    // Held open for reading and writing: the stand-in's write never waits for a reader, and the
    // test can wake its own wait.
    fd_ = ::open(fifo_.c_str(), O_RDWR | O_CLOEXEC);
    std::ofstream(script_) << "#!/bin/sh\necho $$ > '" << fifo_ << "'\nexec sleep 100000\n";
    ::chmod(script_.c_str(), 0755);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "/usr/bin:/bin";
    ::setenv("PATH", (dir_ + ":" + oldPath_).c_str(), 1);
  }
  ~HungCommand() {
    if (dir_.empty()) return;
    if (fd_ >= 0) ::close(fd_);
    ::setenv("PATH", oldPath_.c_str(), 1);
    ::unlink(script_.c_str());
    ::unlink(fifo_.c_str());
    ::rmdir(dir_.c_str());
  }
  HungCommand(const HungCommand&) = delete;
  HungCommand& operator=(const HungCommand&) = delete;

  bool ready() const { return fd_ >= 0; }

  // Blocks until the stand-in has started (or wake() was called: 0), then returns its process ID.
  pid_t awaitStart() const {
    std::string line;
    char c = 0;
    while (::read(fd_, &c, 1) == 1 && c != '\n') line += c;
    return static_cast<pid_t>(std::atol(line.c_str()));
  }
  // Ends a wait in awaitStart for a stand-in that never started.
  void wake() const { (void)!::write(fd_, "0\n", 2); }

  // True once the process has ended and been reaped.
  static bool gone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

 private:
  std::string dir_, fifo_, script_, oldPath_;
  int fd_ = -1;
};

}  // namespace pelloran::testing
