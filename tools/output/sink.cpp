#include "output/sink.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <fmt/core.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "text.hpp"

namespace kzrv_cli {

namespace {

// The temporary file's name for the signal handler, which may only use
// what is already in memory.
char pending_temp[4096];

// Every signal whose default action ends the process and that a handler
// may catch: sent by the user (INT, QUIT, TERM, HUP, USR1, USR2), by a
// timer or a limit (ALRM, VTALRM, PROF, XCPU), by a pipe whose reader has
// gone (PIPE), and the real-time ones.  The program's own faults (SEGV,
// BUS, FPE, ILL, ABRT, TRAP, SYS) are left to the sanitizers and debuggers.
const int fatal_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                             SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
                             SIGPOLL,
#endif
#ifdef SIGPWR
                             SIGPWR,
#endif
#ifdef SIGSTKFLT
                             SIGSTKFLT,
#endif
};

extern "C" void remove_pending_and_reraise(int sig) {
  if (pending_temp[0] != '\0') ::unlink(pending_temp);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

template <class F>
void for_each_fatal_signal(F f) {
  for (int sig : fatal_signals) f(sig);
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
#endif
}

// A signal the process ignores stays ignored (a shell's nohup, say).
void guard_temp(const std::string& temp) {
  if (temp.size() >= sizeof pending_temp) return;
  std::memcpy(pending_temp, temp.c_str(), temp.size() + 1);
  for_each_fatal_signal([](int sig) {
    struct sigaction now{};
    if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) return;
    struct sigaction act{};
    act.sa_handler = remove_pending_and_reraise;
    sigemptyset(&act.sa_mask);
    ::sigaction(sig, &act, nullptr);
  });
}

void release_temp() {
  for_each_fatal_signal([](int sig) {
    struct sigaction now{};
    if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == remove_pending_and_reraise)
      std::signal(sig, SIG_DFL);
  });
  pending_temp[0] = '\0';
}

}  // namespace

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

Sink::Sink(const std::string& path, const Source* input) {
  if (path.empty() || path == "-") {
    shown_path_ = "the output";
    return;
  }
  path_ = path;
  shown_path_ = escaped(path);
  const auto failure = [&](int error) {
    return Failure{fmt::format("cannot write {}: {}", shown_path_, system_message(error))};
  };
  // The file that is there (through any symbolic link) is replaced as a
  // whole.  A device, pipe or socket cannot be: it is written directly.
  std::string target = path;
  struct stat st{};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw Failure{fmt::format("{} is a directory", shown_path_)};
  if (exists && input != nullptr && input->is_file(st.st_dev, st.st_ino))
    throw Failure{fmt::format("the output {} is the input {} (the same file): write the results to another file",
                              shown_path_, input->name()),
                  exit_usage};
  if (exists && !S_ISREG(st.st_mode)) {
    direct_ = true;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) throw failure(errno);
    return;
  }
  if (exists) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  path_ = target;
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string name = dir + "." + base + ".kzrv-XXXXXX";
  // The fatal signals wait while the file is made and its name handed to
  // the handler: one sent in between is taken once the handler can remove
  // the file, so none leaves it behind.  The sink is made before any worker
  // thread starts, so this thread is the one that receives them.
  sigset_t fatal, before;
  sigemptyset(&fatal);
  for_each_fatal_signal([&fatal](int sig) { sigaddset(&fatal, sig); });
  ::pthread_sigmask(SIG_BLOCK, &fatal, &before);
  fd_ = ::mkstemp(name.data());
  const int error = errno;
  if (fd_ >= 0) guard_temp(name);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fd_ < 0) throw failure(error);
  temp_ = name;
  // The file keeps the permissions it had, or gets those of a new file.
  mode_t mode = st.st_mode & 07777;
  if (!exists) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd_, mode);
}

Sink::~Sink() {
  if (direct_) {
    ::close(fd_);
  } else if (to_file() && !committed_) {
    ::close(fd_);
    ::unlink(temp_.c_str());
    release_temp();
  }
}

void Sink::write(const Piece* pieces, std::size_t n) {
  const auto rows = [](const Piece& p) { return p.ends ? p.ends->size() : 0; };
  std::size_t first = 0, done = 0;  // writing goes on at byte `done` of piece `first`
  for (;;) {
    while (first < n && done == pieces[first].bytes.size()) rows_written_ += rows(pieces[first++]), done = 0;
    if (first == n) return;
    iovec parts[64];
    int k = 0;
    for (std::size_t p = first; p < n && k < 64; ++p, ++k) {
      const std::size_t skip = p == first ? done : 0;
      parts[k].iov_base = const_cast<char*>(pieces[p].bytes.data() + skip);
      parts[k].iov_len = pieces[p].bytes.size() - skip;
    }
    ssize_t put = ::writev(fd_, parts, k);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const int error = put < 0 ? errno : EIO;
      if (pieces[first].ends)
        for (std::uint32_t end : *pieces[first].ends)
          if (end <= done) ++rows_written_;
      std::string message = fmt::format("cannot write {}: {}", shown_path_, system_message(error));
      if ((!to_file() || direct_) && rows_written_ > 0)
        message += fmt::format(" ({} written before it)", count_of(rows_written_, "row was", "rows were"));
      throw Failure{message};
    }
    for (auto left = static_cast<std::size_t>(put); left > 0;) {
      const std::size_t step = std::min(left, pieces[first].bytes.size() - done);
      done += step;
      left -= step;
      if (done == pieces[first].bytes.size()) rows_written_ += rows(pieces[first++]), done = 0;
    }
  }
}

void Sink::commit() {
  if (!to_file()) return;
  if (direct_) {
    const int closed = ::close(fd_);
    fd_ = -1;
    direct_ = false;
    committed_ = true;
    if (closed != 0) throw Failure{fmt::format("cannot write {}: {}", shown_path_, system_message(errno))};
    return;
  }
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
    throw Failure{fmt::format("cannot write {}: {}", shown_path_, system_message(errno))};
  const int closed = ::close(fd_);
  const int error = errno;
  fd_ = -1;
  if (closed != 0) {
    ::unlink(temp_.c_str());
    committed_ = true;
    release_temp();
    throw Failure{fmt::format("cannot write {}: {}", shown_path_, system_message(error))};
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp_.c_str());
    committed_ = true;
    release_temp();
    throw Failure{fmt::format("cannot write {}: {}", shown_path_, system_message(e))};
  }
  committed_ = true;
  release_temp();
}

std::string Sink::partial_note() const {
  if (to_file() && !direct_) return fmt::format("{} was not written", shown_path_);
  return fmt::format("{} written before it", count_of(rows_written_, "row was", "rows were"));
}

}  // namespace kzrv_cli
