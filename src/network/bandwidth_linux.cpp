// Linux: /proc/<pid>/io's rchar and wchar (every read and write, like the Windows transfer
// counters) with the name from /proc/<pid>/comm.
#include <dirent.h>

#include <cerrno>
#include <cstring>
#include "core/files.h"
#include "core/text.h"
#include "network/bandwidth.h"

namespace pelloran::network {
namespace {


}  // namespace

bool detail::parseProcIo(std::string_view text, procIoCounters* io) {
  bool sawRead = false, sawWrite = false;
  for (auto line : core::split(text, '\n')) {
    const auto f = core::fields(line);
    if (f.size() != 2) continue;
    const auto v = core::parseInt(f[1]);
    if (!v || *v < 0) continue;
    const auto n = static_cast<std::uint64_t>(*v);
    if (f[0] == "rchar:") {
      io->ReadTransferCount = n;
      sawRead = true;
    } else if (f[0] == "wchar:") {
      io->WriteTransferCount = n;
      sawWrite = true;
    } else if (f[0] == "syscr:") {
      io->ReadOperationCount = n;
    } else if (f[0] == "syscw:") {
      io->WriteOperationCount = n;
    }
  }
  return sawRead && sawWrite;
}

SnapshotResult snapshotIO() {
  SnapshotResult res;
  DIR* dir = ::opendir("/proc");
  if (!dir) {
    res.err = core::Error{std::string("open /proc: ") + std::strerror(errno)};
    return res;
  }
  while (dirent* e = ::readdir(dir)) {
    const auto pid = core::parseInt(e->d_name);
    if (!pid || *pid <= 0) continue;
    const std::string base = std::string("/proc/") + e->d_name;
    processSnapshot p;
    // A process that ended or that we may not inspect is simply not in the snapshot.
    const auto io = core::readWholeFile(base + "/io");
    if (!io || !detail::parseProcIo(*io, &p.io)) continue;
    auto comm = core::readWholeFile(base + "/comm");
    if (!comm) continue;
    if (!comm->empty() && comm->back() == '\n') comm->pop_back();
    p.name = std::move(*comm);
    res.processes.emplace(*pid, std::move(p));
  }
  ::closedir(dir);
  return res;
}

}  // namespace pelloran::network
