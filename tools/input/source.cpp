#include "input/source.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

#include <cerrno>
#include <cstring>

#include "text.hpp"

namespace kzrv_cli {

Source::Source(int fd, bool owned, std::string name) : fd_(fd), owned_(owned), name_(std::move(name)) {
  struct stat st{};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
    size_ = st.st_size;
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
}

Source::Source(Source&& other) noexcept
    : fd_(other.fd_),
      owned_(other.owned_),
      end_(other.end_),
      name_(std::move(other.name_)),
      memory_(other.memory_),
      size_(other.size_),
      device_(other.device_),
      inode_(other.inode_) {
  other.owned_ = false;
}

Source::~Source() {
  if (owned_) ::close(fd_);
}

Source Source::file(const std::string& path) {
  if (path.empty()) throw Failure{"the input file name is empty", exit_usage};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure{fmt::format("cannot open {}: {}", escaped(path), system_message(errno))};
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    // No Source owns fd yet, so it had to be closed by hand before this throw.
    throw Failure{fmt::format("{} is a directory", escaped(path))};
  }
  return Source(fd, true, escaped(path));
}

Source Source::standard_input() { return Source(STDIN_FILENO, false, "<stdin>"); }

// Only the view is kept, so the text must outlive the Source.
Source Source::memory(std::string_view text, std::string name) {
  Source s(-1, false, std::move(name));
  s.memory_ = text;
  s.size_ = static_cast<std::int64_t>(text.size());
  return s;
}

std::size_t Source::read(char* to, std::size_t room) {
  if (end_ || room == 0) return 0;
  if (fd_ < 0) {
    const std::size_t n = memory_.size() < room ? memory_.size() : room;
    std::memcpy(to, memory_.data(), n);
    memory_.remove_prefix(n);
    end_ = memory_.empty();
    return n;
  }
  for (;;) {
    const ssize_t got = ::read(fd_, to, room);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got == 0) {
      end_ = true;
      return 0;
    }
    if (errno == EINTR) continue;
    // Saved first, because the formatting below may change errno.
    const int error = errno;
    throw Failure{error == EISDIR ? fmt::format("{} is a directory", name_)
                                  : fmt::format("cannot read {}: {}", name_, system_message(error))};
  }
}

bool Source::ready() {
  if (fd_ < 0 || end_) return true;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) != 0;  // readable, at its end, or failing: reading will not wait
}

}  // namespace kzrv_cli
