/*
 * Turns cells into CSV or JSON text and moves it to standard output, a device, or a file that gets
 * its final name only once complete. A RowWriter appends straight into the buffer of its Sink, and
 * its end_row() tells the Sink where the row ends, which is also where a full buffer is flushed. A
 * run must end with commit(): the destructor writes nothing, so bytes still buffered are lost
 * without it. The signal handler knows a single temporary name, so one file Sink at a time can be
 * guarded.
 */
#include "output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "text.hpp"

namespace kzrv_cli {

namespace {

constexpr std::size_t flush_bytes = std::size_t{1} << 16;

// The temporary file's name for the signal handler, which may only use
// what is already in memory.
char pending_temp[4096];

// Restoring the default action before raising the signal again makes the program end by that
// signal, so its parent sees the real cause instead of a normal exit.
extern "C" void remove_pending_and_reraise(int sig) {
  if (pending_temp[0] != '\0') ::unlink(pending_temp);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// The name is copied before the handlers are installed, so a signal finds it whole. A name too
// long for the array gets no handler and is left to the destructor or commit().
void guard_temp(const std::string& temp) {
  if (temp.size() >= sizeof pending_temp) return;
  std::memcpy(pending_temp, temp.c_str(), temp.size() + 1);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, remove_pending_and_reraise);
}

void release_temp() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, SIG_DFL);
  pending_temp[0] = '\0';
}

}  // namespace

Sink::Sink(const std::string& path) {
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
  if (exists && !S_ISREG(st.st_mode)) {
    direct_ = true;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) throw failure(errno);
    return;
  }
  if (exists) {
    // Renaming onto a symbolic link would replace the link itself, so the temporary file is made
    // beside the link's target and later renamed over that.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  path_ = target;
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // rename works only within one file system, hence the same directory. For out/a.csv the template
  // is out/.a.csv.kzrv-XXXXXX; mkstemp fills in the X's in place, so name then holds the real
  // name.
  std::string name = dir + "." + base + ".kzrv-XXXXXX";
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) throw failure(errno);
  temp_ = name;
  guard_temp(temp_);
  // The file keeps the permissions it had, or gets those of a new file.
  mode_t mode = st.st_mode & 07777;
  if (!exists) {
    // mkstemp lets only the owner use the file, so the mode is set by hand. The umask can be read
    // only by setting it; with a mask of 022 a new file gets 0644.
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

void Sink::end_row() {
  row_ends_.push_back(buffer_.size());
  if (buffer_.size() >= flush_bytes) flush();
}

void Sink::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const int error = put < 0 ? errno : EIO;
      // Only rows whose last byte was taken count: with ends at 10, 20 and 30 and done at 25, two
      // are added. The buffer is then dropped, so a later flush cannot send the same bytes twice.
      for (std::size_t end : row_ends_)
        if (end <= done) ++rows_written_;
      buffer_.clear();
      row_ends_.clear();
      std::string message = fmt::format("cannot write {}: {}", shown_path_, system_message(error));
      if ((!to_file() || direct_) && rows_written_ > 0)
        message += fmt::format(" ({} written before it)", count_of(rows_written_, "row was", "rows were"));
      throw Failure{message};
    }
    done += static_cast<std::size_t>(put);
  }
  rows_written_ += row_ends_.size();
  buffer_.clear();
  row_ends_.clear();
}

void Sink::commit() {
  flush();
  if (!to_file()) return;
  if (direct_) {
    const int closed = ::close(fd_);
    fd_ = -1;
    direct_ = false;
    committed_ = true;
    if (closed != 0) throw Failure{fmt::format("cannot write {}: {}", shown_path_, system_message(errno))};
    return;
  }
  // Syncing before the rename keeps a crash from leaving the final name on data that never reached
  // the disk. EINVAL and EROFS mean the descriptor does not support syncing. A throw here leaves
  // committed_ false, so the destructor closes and removes the temporary file.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
    throw Failure{fmt::format("cannot write {}: {}", shown_path_, system_message(errno))};
  const int closed = ::close(fd_);
  // Saved because unlink may change errno. On the failures below committed_ is set as well: it
  // tells the destructor that nothing is left to close or remove.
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

void append_number(std::string& out, double v) {
  if (std::isfinite(v)) fmt::format_to(std::back_inserter(out), "{}", v);
}

void append_csv_field(std::string& out, std::string_view s) {
  const bool quote = s.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!s.empty() && (s.front() == ' ' || s.back() == ' ' || s.front() == '#'));
  if (!quote) {
    out.append(s);
    return;
  }
  out += '"';
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || c == 0x7f) {
        fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // The length of a well-formed UTF-8 sequence starting here, or 0.
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c >= 0xc2 && c <= 0xdf) len = 2, cp = c & 0x1fu;
    else if (c >= 0xe0 && c <= 0xef) len = 3, cp = c & 0x0fu;
    else if (c >= 0xf0 && c <= 0xf4) len = 4, cp = c & 0x07u;
    bool ok = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      ok = (d & 0xc0) == 0x80;
      cp = (cp << 6) | (d & 0x3fu);
    }
    // No overlong forms, surrogates or code points beyond U+10FFFF.
    ok = ok && !(len == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) &&
         !(len == 4 && (cp < 0x10000 || cp > 0x10ffff));
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
      ++i;
    }
  }
  out += '"';
}

RowWriter::RowWriter(Sink& sink, Format format, std::vector<std::string> columns)
    : sink_(sink), format_(format), columns_(std::move(columns)) {
  if (format_ == Format::csv) {
    std::string& out = sink_.buffer();
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      if (c) out += ',';
      append_csv_field(out, columns_[c]);
    }
    out += '\n';
  } else {
    for (const std::string& name : columns_) {
      std::string key;
      append_json_string(key, name);
      keys_.push_back(key + ":");
    }
  }
}

void RowWriter::next_cell() {
  std::string& out = sink_.buffer();
  if (format_ == Format::csv) {
    if (cell_) out += ',';
  } else {
    out += cell_ ? "," : "{";
    out += keys_.at(cell_);
  }
  ++cell_;
}

void RowWriter::text(std::string_view s) {
  next_cell();
  if (format_ == Format::csv)
    append_csv_field(sink_.buffer(), s);
  else
    append_json_string(sink_.buffer(), s);
}

void RowWriter::number(double v) {
  // missing() takes the cell itself, so this test must come before next_cell(), or the cell would
  // count twice.
  if (!std::isfinite(v)) return missing();
  next_cell();
  append_number(sink_.buffer(), v);
}

void RowWriter::integer(std::int64_t v) {
  next_cell();
  fmt::format_to(std::back_inserter(sink_.buffer()), "{}", v);
}

void RowWriter::boolean(bool b) {
  next_cell();
  sink_.append(b ? "true" : "false");
}

void RowWriter::missing() {
  next_cell();
  if (format_ == Format::json) sink_.append("null");
}

void RowWriter::json(std::string_view value) {
  next_cell();
  sink_.append(value);
}

void RowWriter::end_row() {
  if (cell_ != columns_.size())
    throw Failure{fmt::format("internal error: a row of {} cells under {} columns", cell_, columns_.size())};
  // Without columns next_cell() never wrote the opening brace, so both are written here.
  if (format_ == Format::json) sink_.append(cell_ ? "}" : "{}");
  sink_.append("\n");
  cell_ = 0;
  sink_.end_row();
}

}  // namespace kzrv_cli
