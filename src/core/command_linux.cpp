/*
 * Runs a command on Linux and collects its output under a context and a size limit. posix_spawnp
 * starts the child with standard input from /dev/null, standard output into a pipe and standard
 * error either into the same pipe or into /dev/null, with an environment where LC_ALL=C. The pipe
 * is then polled in short slices, checking the context before each one. Once the pipe reaches end
 * of file, the child is reaped without blocking. Every early failure after the spawn kills and
 * reaps the child.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/command.h"

extern char** environ;

namespace pelloran::core {
namespace {

// Short poll slices let a cancelled context stop the command promptly without a wake-up fd.
constexpr int kSliceMs = 20;

// Owns one descriptor and closes it when it goes out of scope, so each early return releases the
// pipe ends.
struct Fd {
  int fd = -1;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

Error sysError(const std::string& what, int err) { return Error{what + ": " + std::strerror(err)}; }

std::string exitText(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal: ") + strsignal(WTERMSIG(status));
  return "abnormal exit";
}

// Ours with LC_ALL=C and nothing else changed: every command's output is parsed, and a
// translated build of it must print the words and figures the parsers read.
std::vector<char*> childEnvironment() {
  // Static so the pointer stays valid after return; the vector holds pointers into environ and
  // this array, not copies of the strings.
  static char cLocale[] = "LC_ALL=C";
  std::vector<char*> env;
  bool replaced = false;
  for (char** e = environ; *e != nullptr; ++e) {
    // With LC_ALL=fr_FR.UTF-8 and a second LC_ALL=de in environ, the first becomes LC_ALL=C and
    // the second is dropped.
    if (std::strncmp(*e, "LC_ALL=", 7) != 0) {
      env.push_back(*e);
    } else if (!replaced) {
      env.push_back(cLocale);
      replaced = true;
    }
  }
  if (!replaced) env.push_back(cLocale);
  env.push_back(nullptr);
  return env;
}

// waitpid is retried on EINTR so the killed child is reaped.
void killAndReap(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

CommandResult runCommand(const Context& ctx, const std::string& program,
                         const std::vector<std::string>& args, const CommandOptions& options) {
  CommandResult res;
  if (auto e = ctx.err()) {
    res.err = e;
    return res;
  }

  int p[2];
  // O_CLOEXEC keeps both ends out of the child; dup2 onto 1 or 2 clears the flag on that target
  // only.
  if (::pipe2(p, O_CLOEXEC) != 0) {
    res.err = sysError("pipe", errno);
    return res;
  }
  Fd readEnd{p[0]}, writeEnd{p[1]};

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, writeEnd.fd, 1);
  if (options.mergeStderr) posix_spawn_file_actions_adddup2(&fa, writeEnd.fd, 2);
  else posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const std::vector<char*> env = childEnvironment();
  pid_t pid = 0;
  // posix_spawnp returns the error number instead of setting errno, which is why rc is passed to
  // sysError.
  const int rc = posix_spawnp(&pid, program.c_str(), &fa, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    res.err = sysError("start " + program, rc);
    return res;
  }
  writeEnd.reset();  // EOF on our side once the child (and its children) close stdout

  char buf[16384];
  bool eof = false;
  while (!eof) {
    if (auto e = ctx.err()) {
      killAndReap(pid);
      res.err = e;
      return res;
    }
    pollfd pfd{readEnd.fd, POLLIN, 0};
    const int n = ::poll(&pfd, 1, kSliceMs);
    if (n < 0 && errno != EINTR) {
      killAndReap(pid);
      res.err = sysError("poll", errno);
      return res;
    }
    // A timeout or an interrupted poll goes back to the context check.
    if (n <= 0) continue;
    const ssize_t got = ::read(readEnd.fd, buf, sizeof buf);
    if (got == 0) {
      eof = true;
    } else if (got < 0 && errno != EINTR) {
      killAndReap(pid);
      res.err = sysError("read", errno);
      return res;
    } else if (got > 0) {
      // With 1048000 bytes kept and 16384 read, room is 576: those 576 bytes are appended, then
      // the child is killed with kOutputLimitReached.
      const size_t room = kMaxCommandOutput - res.output.size();
      res.output.append(buf, std::min(static_cast<size_t>(got), room));
      if (static_cast<size_t>(got) > room) {
        killAndReap(pid);
        res.err = Error{std::string(kOutputLimitReached)};
        return res;
      }
    }
  }

  // Output is closed; the process may still linger, so keep honouring the context.
  for (;;) {
    int status = 0;
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      // A non-zero exit or a signal sets the error, and the collected output is still returned.
      if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) res.err = Error{exitText(status)};
      return res;
    }
    if (w < 0 && errno != EINTR) {
      res.err = sysError("wait", errno);
      return res;
    }
    if (auto e = ctx.err()) {
      killAndReap(pid);
      res.err = e;
      return res;
    }
    ::usleep(2000);
  }
}

}  // namespace pelloran::core
