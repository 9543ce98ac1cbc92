/*
 * Turns CSV text from a file descriptor or from memory into numbered rows of values. Source cuts
 * the input into lines, CsvReader joins lines into records by way of Splitter, and Table takes the
 * first record as its header and parses each later one into a Row. A row with a bad field or field
 * count is returned with its error text, and reading can go on after it; a failed read, an
 * overlong line, an unclosed quote or an unusable header is thrown as Failure.
 */
#include "csv_input.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "kzrv.h"
#include "text.hpp"

namespace kzrv_cli {

namespace {

constexpr std::size_t buffer_bytes = std::size_t{1} << 16;
// A block ends after this much carried text (the fields and their strings),
// so wide rows make short blocks and memory stays bounded.
constexpr std::size_t block_text_bytes = std::size_t{8} << 20;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool blank(std::string_view line) {
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\r') return false;
  return true;
}

// RFC 4180 fields of one record, fed a line at a time.  Lenient where the
// RFC is strict: a quote inside an unquoted field and text after a closing
// quote are kept as they are.
class Splitter {
 public:
  explicit Splitter(Record& r) : r_(r) {
    r_.fields.clear();
    r_.quoted.clear();
  }
  // Feeds one line (without its line end); true when the record is
  // complete, false when a quoted field goes on in the next line.
  bool feed(std::string_view line) {
    // The reader has removed the line end, which belongs to the field when a quote is still open.
    // It returns as a bare '\n', even where the input had "\r\n".
    if (state_ == State::quoted) field_ += '\n';
    for (char c : line) {
      switch (state_) {
        case State::start:
          if (c == '"') {
            state_ = State::quoted;
            quoted_ = true;
            continue;
          }
          // The first character is handled as plain text at once, so a comma here ends an empty
          // field: ",a" gives "" and "a".
          state_ = State::plain;
          [[fallthrough]];
        case State::plain:
          if (c == ',')
            finish();
          else
            field_ += c;
          break;
        case State::quoted:
          if (c == '"')
            state_ = State::quote_in_quoted;
          else
            field_ += c;
          break;
        // The quote just seen either closed the field or is the first of a doubled pair; this
        // character decides. "a""b" gives a"b, while "a"x gives ax and goes on unquoted.
        case State::quote_in_quoted:
          if (c == '"') {
            field_ += '"';
            state_ = State::quoted;
          } else if (c == ',') {
            finish();
          } else {
            field_ += c;
            state_ = State::plain;
          }
          break;
      }
    }
    // A quote that ends the line leaves quote_in_quoted, which counts as closed. The finish below
    // adds the last field, so "a," gives two fields, the second empty.
    if (state_ == State::quoted) return false;
    finish();
    return true;
  }
  std::size_t bytes() const { return field_.size(); }

 private:
  enum class State { start, plain, quoted, quote_in_quoted };
  // Keeps fields and quoted the same length, as the header code looks up both by one index. The
  // clear gives the moved-from string a known state again.
  void finish() {
    r_.fields.push_back(std::move(field_));
    r_.quoted.push_back(quoted_);
    field_.clear();
    quoted_ = false;
    state_ = State::start;
  }
  Record& r_;
  std::string field_;
  bool quoted_ = false;
  State state_ = State::start;
};

}  // namespace

// ---- Source ----------------------------------------------------------------

Source::Source(int fd, bool owned, std::string name)
    : fd_(fd), owned_(owned), name_(std::move(name)), buffer_(buffer_bytes) {}

Source::Source(Source&& other) noexcept
    : fd_(other.fd_),
      owned_(other.owned_),
      end_(other.end_),
      name_(std::move(other.name_)),
      memory_(other.memory_),
      buffer_(std::move(other.buffer_)),
      begin_(other.begin_),
      stop_(other.stop_) {
  // Ownership goes with the move; otherwise both destructors would close the same descriptor.
  other.owned_ = false;
}

Source::~Source() {
  if (owned_) ::close(fd_);
}

Source Source::file(const std::string& path) {
  if (path.empty()) throw Failure{"the input file name is empty", exit_usage};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure{fmt::format("cannot open {}: {}", escaped(path), system_message(errno))};
  // Opening a directory for reading succeeds on POSIX systems and the read fails later, so it is
  // caught here. If fstat itself fails, the file is used as it is.
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw Failure{fmt::format("{} is a directory", escaped(path))};
  }
  return Source(fd, true, escaped(path));
}

Source Source::standard_input() { return Source(STDIN_FILENO, false, "<stdin>"); }

// Keeps a view and no copy, so the text must outlive the Source. Descriptor -1 is what marks a
// memory source in the other methods.
Source Source::memory(std::string_view text, std::string name) {
  Source s(-1, false, std::move(name));
  s.memory_ = text;
  s.buffer_.clear();
  return s;
}

// Overwrites the buffer, so it may be called only once begin_ has reached stop_. The end is
// remembered in end_, so a terminal is not read again after its end of input.
bool Source::fill() {
  if (end_) return false;
  if (fd_ < 0) {
    end_ = true;
    return false;
  }
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      begin_ = 0;
      stop_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) {
      end_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    const int error = errno;
    throw Failure{error == EISDIR ? fmt::format("{} is a directory", name_)
                                  : fmt::format("cannot read {}: {}", name_, system_message(error))};
  }
}

// Gives the next line without its '\n'. "a\nb" and "a\nb\n" both give a and b and then false: a
// last line needs no line end, and a final one adds no empty line.
bool Source::next_line(std::string& line) {
  line.clear();
  if (fd_ < 0) {
    if (memory_.empty()) return false;
    const std::size_t nl = memory_.find('\n');
    line.assign(memory_.substr(0, nl));
    memory_.remove_prefix(nl == std::string_view::npos ? memory_.size() : nl + 1);
    return true;
  }
  bool any = false;
  for (;;) {
    if (begin_ == stop_ && !fill()) return any;
    any = true;
    const char* from = buffer_.data() + begin_;
    const auto* nl = static_cast<const char*>(std::memchr(from, '\n', stop_ - begin_));
    const std::size_t take = nl ? static_cast<std::size_t>(nl - from) : stop_ - begin_;
    // Checked before the append, so input without any '\n' cannot grow the line past the limit.
    if (line.size() + take > max_record_bytes)
      throw Failure{fmt::format("{}: a line longer than {} bytes", name_, max_record_bytes)};
    line.append(from, take);
    begin_ += take;
    if (nl) {
      ++begin_;
      return true;
    }
  }
}

// Tells whether next_line can start without waiting. Buffered bytes count as ready even if they
// hold just part of a line.
bool Source::ready() {
  if (fd_ < 0 || end_ || begin_ < stop_) return true;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) != 0;  // readable, at its end, or failing: reading will not wait
}

// ---- CsvReader -------------------------------------------------------------

bool CsvReader::next(Record& record, std::size_t data_fields) {
  for (;;) {
    if (!source_.next_line(line_)) return false;
    ++line_number_;
    std::string_view view(line_);
    // A UTF-8 byte order mark would otherwise become part of the first column's name.
    if (line_number_ == 1 && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
    if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
    if (blank(view)) continue;
    // The line the record starts on; line_number_ moves on when a quoted field spans several
    // lines, and blank lines count too.
    record.line = line_number_;
    Splitter split(record);
    // With three columns "#a,1,2" is a row and "# note" is skipped. The header is read with
    // data_fields 0, so there a line starting with '#' is always a comment. A quote left open does
    // not pull in the next line.
    if (view.front() == '#') {
      // A comment, unless the line alone is a whole row of the table.
      if (data_fields != 0 && split.feed(view) && record.fields.size() == data_fields) return true;
      continue;
    }
    std::size_t bytes = view.size();
    while (!split.feed(view)) {
      if (!source_.next_line(line_))
        throw Failure{fmt::format("{}, line {}: a quoted field is not closed before the end of the input",
                                  source_.name(), record.line)};
      ++line_number_;
      // next_line has rewritten line_, so the old view must not be used any more.
      view = line_;
      if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
      bytes += view.size();
      if (bytes > max_record_bytes)
        throw Failure{fmt::format("{}, line {}: a quoted field longer than {} bytes (is a quote not closed?)",
                                  source_.name(), record.line, max_record_bytes)};
    }
    return true;
  }
}

// ---- Table -----------------------------------------------------------------

const std::array<std::string, n_quantities>& quantity_names() {
  static const std::array<std::string, n_quantities> names = [] {
    std::array<std::string, n_quantities> out;
    for (int q = 0; q < n_quantities; ++q) out[q] = kzrv_quantity_name(q);
    return out;
  }();
  return names;
}

Table::Table(CsvReader& reader, const std::vector<std::string_view>& reserved, bool distinct_names)
    : reader_(reader) {
  if (!reader_.next(record_, 0)) throw Failure{fmt::format("{}: no header line", reader_.name())};
  header_.line = record_.line;
  const auto& names = quantity_names();
  constexpr std::size_t absent = static_cast<std::size_t>(-1);
  header_.column.fill(absent);
  std::unordered_map<std::string, std::size_t> seen;
  for (std::size_t c = 0; c < record_.fields.size(); ++c) {
    // Quotes protect spaces in a name: an unquoted " x " becomes x, a quoted one stays as it is
    // and so does not match a quantity called x.
    std::string name = record_.quoted[c] ? record_.fields[c] : std::string(trim(record_.fields[c]));
    int q = 0;
    while (q < n_quantities && name != names[q]) ++q;
    const auto [earlier, first] = seen.emplace(name, c);
    // A repeated quantity is refused in any case, since it would be unclear which column to read;
    // a repeated carried column is refused only if distinct_names asks for it.
    if (!first && (q < n_quantities || distinct_names))
      throw Failure{fmt::format("{}, line {}, column {}: duplicated column {} (also column {}){}",
                                reader_.name(), header_.line, c + 1, excerpt(name), earlier->second + 1,
                                q < n_quantities ? "" : "; JSON objects need distinct names")};
    if (q < n_quantities) {
      header_.column[q] = c;
    } else {
      for (std::string_view r : reserved)
        if (name == r)
          throw Failure{fmt::format("{}, line {}, column {}: column {} has the name of an output column; "
                                    "rename it",
                                    reader_.name(), header_.line, c + 1, excerpt(name))};
      header_.carried.push_back(c);
    }
    header_.names.push_back(std::move(name));
  }
  std::string missing;
  for (int q = 0; q < n_quantities; ++q) {
    // Gathers all the missing quantities first, so one message names them all.
    if (header_.column[q] != absent) continue;
    missing += fmt::format("{}'{}'", missing.empty() ? "" : ", ", names[q]);
    // A near miss in letter case is likely the column meant.
    for (std::size_t c : header_.carried)
      if (header_.names[c].size() == names[q].size() &&
          ::strncasecmp(header_.names[c].c_str(), names[q].c_str(), names[q].size()) == 0)
        missing += fmt::format(" (column {} is {})", c + 1, excerpt(header_.names[c]));
  }
  if (!missing.empty())
    throw Failure{fmt::format("{}, line {}: missing column {}", reader_.name(), header_.line, missing)};
}

// Fills a Row that may hold an earlier row's data, hence the clearing. Bad rows are numbered too,
// so row numbers follow the input's records.
void Table::parse(Row& row, bool values) {
  row.number = ++rows_;
  row.line = record_.line;
  row.error.clear();
  const std::size_t columns = header_.names.size();
  // Done before the checks, so that a bad row still has its carried text; columns beyond the end
  // of a short record become empty.
  row.carried.resize(header_.carried.size());
  for (std::size_t k = 0; k < header_.carried.size(); ++k) {
    const std::size_t c = header_.carried[k];
    if (c < record_.fields.size())
      row.carried[k].assign(record_.fields[c]);
    else
      row.carried[k].clear();
  }
  if (record_.fields.size() != columns) {
    row.error = fmt::format("line {}: {} fields, but the header names {} columns", row.line,
                            record_.fields.size(), columns);
    row.values.fill(std::nan(""));
    return;
  }
  if (!values) return;
  const auto& names = quantity_names();
  for (int q = 0; q < n_quantities; ++q) {
    const std::size_t c = header_.column[q];
    const std::string_view text = trim(record_.fields[c]);
    const auto where = [&] { return fmt::format("line {}, column {} ({})", row.line, c + 1, names[q]); };
    if (text.empty()) {
      row.error = where() + ": empty field";
      return;
    }
    // strtod reads the C locale's numbers (the program never sets
    // another); the field must be one number and nothing else.
    const std::string copy(text);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    // strtod stops at the first character it cannot use: for "1.5x" end points at the x, short of
    // the end of the copy, and the field is refused.
    if (end != copy.c_str() + copy.size()) {
      row.error = where() + ": not a number: " + excerpt(record_.fields[c]);
      return;
    }
    // strtod also accepts "inf" and "nan" and turns an overflow such as 1e999 into infinity.
    if (!std::isfinite(v)) {
      row.error = where() + ": not a finite number: " + excerpt(record_.fields[c]);
      return;
    }
    row.values[q] = v;
  }
}

bool Table::read_one(Row& row, bool values) {
  if (!reader_.next(record_, header_.names.size())) return false;
  parse(row, values);
  return true;
}

// Returns the number of rows read, with 0 for the end of the input when limit is above 0. The
// block ends at limit, at the text bound, when more input would have to be waited for, or after a
// bad row if stop_at_bad is set.
std::size_t Table::read_block(std::vector<Row>& block, std::size_t limit, bool stop_at_bad) {
  if (pending_) {
    // Copied out before the reset destroys it. This throws the failure that cut the previous block
    // short, now that its rows have been handed over.
    const Failure f = *pending_;
    pending_.reset();
    throw f;
  }
  std::size_t n = 0, text = 0;
  while (n < limit && text < block_text_bytes) {
    // Rows typed or piped in slowly are passed on as they come. The first row is waited for, so
    // that an empty block does not look like the end.
    if (n > 0 && !reader_.ready()) break;
    try {
      if (!reader_.next(record_, header_.names.size())) break;
    } catch (const Failure& f) {
      // The rows before a failed read are still solved and written.
      if (n == 0) throw;
      pending_ = f;
      break;
    }
    // The vector only grows, so its strings are reused; entries from n on are left from earlier
    // blocks and must not be read.
    if (block.size() <= n) block.emplace_back();
    Row& row = block[n++];
    parse(row, true);
    // Counts the string objects as well, so many empty fields still add up. The bound is tested
    // before a row is read, so the last row may pass it.
    for (const std::string& s : row.carried) text += s.size() + sizeof s;
    if (stop_at_bad && !row.error.empty()) break;
  }
  return n;
}

}  // namespace kzrv_cli
