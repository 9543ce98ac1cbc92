#include "input/records.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstring>

#include "text.hpp"

namespace kzrv_cli {

namespace {

constexpr std::size_t read_bytes = std::size_t{1} << 16;

// The byte order of a first line in UTF-16, or nullptr.  The byte order
// mark says it (FF FE little-endian, FE FF big-endian); without one, text
// whose first characters are ASCII has a zero byte after each (little-
// endian) or before each (big-endian), which no CSV header in UTF-8 has.
// Two characters are looked at where the line has them.
const char* utf16_order(std::string_view line) {
  if (line.size() < 2) return nullptr;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(line[i]); };
  if (byte(0) == 0xFF && byte(1) == 0xFE) return "little-endian";
  if (byte(0) == 0xFE && byte(1) == 0xFF) return "big-endian";
  const bool two = line.size() >= 4;
  if (byte(0) != 0 && byte(1) == 0 && (!two || (byte(2) != 0 && byte(3) == 0))) return "little-endian";
  if (byte(0) == 0 && byte(1) != 0 && (!two || (byte(2) == 0 && byte(3) != 0))) return "big-endian";
  return nullptr;
}

bool blank(std::string_view line) {
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\r') return false;
  return true;
}

// Where a record stands in its quoting after some of its bytes: at the
// start of a field, inside an unquoted one, inside a quoted one, or just
// after a quote inside a quoted one; and how many field separators passed.
struct Quoting {
  enum State { start, plain, quoted, quote_in_quoted } state = start;
  std::size_t commas = 0;

  void scan(std::string_view bytes) {
    for (char c : bytes) {
      switch (state) {
        case start:
          if (c == '"') {
            state = quoted;
            break;
          }
          state = plain;
          [[fallthrough]];
        case plain:
          if (c == ',') ++commas, state = start;
          break;
        case quoted:
          if (c == '"') state = quote_in_quoted;
          break;
        case quote_in_quoted:
          if (c == '"')
            state = quoted;
          else if (c == ',')
            ++commas, state = start;
          else
            state = plain;
          break;
      }
    }
  }
  bool open() const { return state == quoted; }
};

}  // namespace

std::string_view field_value(std::string_view text, Field f, std::string& scratch) {
  const std::string_view raw = text.substr(f.begin, f.end - f.begin);
  if (f.kind == Field::plain) return raw;
  if (f.kind == Field::quoted) return raw.substr(1, raw.size() - 2 + (raw.size() < 2 ? 1 : 0));
  // The quoted part with "" as ", then whatever follows the closing quote.
  scratch.clear();
  std::size_t i = 1;
  for (; i < raw.size(); ++i) {
    if (raw[i] == '"') {
      if (i + 1 < raw.size() && raw[i + 1] == '"') {
        scratch += '"';
        ++i;
        continue;
      }
      ++i;
      break;
    }
    scratch += raw[i];
  }
  scratch.append(raw.substr(i < raw.size() ? i : raw.size()));
  return scratch;
}

RecordScanner::RecordScanner(Source& source) : source_(source), buffer_(max_record_bytes + 2 * read_bytes) {}

bool RecordScanner::holds_quote(std::string_view line) {
  const auto from = static_cast<std::size_t>(line.data() - buffer_.data());
  if (!quote_known_ || from < quote_from_ || quote_at_ < from) {
    const auto* q = static_cast<const char*>(std::memchr(buffer_.data() + from, '"', stop_ - from));
    quote_at_ = q ? static_cast<std::size_t>(q - buffer_.data()) : stop_;
    quote_from_ = from;
    quote_known_ = true;
  }
  return quote_at_ < from + line.size();
}

bool RecordScanner::refill() {
  if (end_) return false;
  quote_known_ = false;  // the bytes move
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, stop_ - begin_);
    stop_ -= begin_;
    begin_ = 0;
  }
  const std::size_t got = source_.read(buffer_.data() + stop_, buffer_.size() - stop_);
  if (got == 0) {
    end_ = true;
    return false;
  }
  stop_ += got;
  read_.fetch_add(static_cast<std::int64_t>(got), std::memory_order_relaxed);
  return true;
}

bool RecordScanner::next_line(std::string_view& line, bool& too_long) {
  too_long = false;
  std::size_t searched = begin_;  // bytes before it hold no line feed
  for (;;) {
    const auto* nl = static_cast<const char*>(std::memchr(buffer_.data() + searched, '\n', stop_ - searched));
    if (nl != nullptr || (end_ && begin_ < stop_)) {
      const std::size_t end = nl ? static_cast<std::size_t>(nl - buffer_.data()) : stop_;
      line = std::string_view(buffer_.data() + begin_, end - begin_);
      begin_ = nl ? end + 1 : stop_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++line_;
      if (line.size() > max_record_bytes) {
        too_long = true;
        line = {};
      }
      return true;
    }
    if (end_) return false;
    if (stop_ - begin_ > max_record_bytes) {
      // Too long: dropped through its line feed, whatever its length.
      ++line_;
      too_long = true;
      line = {};
      for (;;) {
        begin_ = stop_ = 0;
        if (!refill()) return true;
        const auto* lf = static_cast<const char*>(std::memchr(buffer_.data(), '\n', stop_));
        if (lf) {
          begin_ = static_cast<std::size_t>(lf - buffer_.data()) + 1;
          return true;
        }
      }
    }
    const std::size_t pending = stop_ - begin_;
    refill();  // moves the pending bytes to the front
    searched = pending;
  }
}

bool RecordScanner::ready() {
  return end_ || std::memchr(buffer_.data() + begin_, '\n', stop_ - begin_) != nullptr || source_.ready();
}

bool RecordScanner::next(std::string& text, RecordSpan& span, std::size_t data_fields) {
  std::string_view line;
  bool too_long = false;
  for (;;) {
    if (!next_line(line, too_long)) return false;
    if (line_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (line_ == 1)
      if (const char* order = utf16_order(line))
        throw Failure{fmt::format("{}: the input is UTF-16 ({}); convert it to UTF-8 "
                                  "(iconv -f UTF-16 -t UTF-8)", source_.name(), order)};
    const auto at = static_cast<std::uint32_t>(text.size());
    if (too_long) {
      span = RecordSpan{at, at, line_, false, true};
      return true;
    }
    if (blank(line)) continue;
    const bool quotes = holds_quote(line);
    const bool hash = line.front() == '#';
    Quoting q;
    if (!quotes) {
      if (hash) q.commas = static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
    } else {
      q.scan(line);
    }
    // A comment: a '#' line that is not a row of the table.
    if (hash && (data_fields == 0 || (!q.open() && q.commas + 1 != data_fields))) continue;
    span = RecordSpan{at, at, line_, quotes, false};
    text.append(line);
    while (q.open()) {
      if (!next_line(line, too_long))
        throw Failure{fmt::format("{}, line {}: a quoted field is not closed before the end of the input",
                                  source_.name(), span.line)};
      if (too_long || text.size() - at + 1 + line.size() > max_record_bytes)
        throw Failure{fmt::format("{}, line {}: a quoted field longer than {} bytes (is a quote not closed?)",
                                  source_.name(), span.line, max_record_bytes)};
      text += '\n';
      text.append(line);
      q.scan("\n");
      q.scan(line);
    }
    span.end = static_cast<std::uint32_t>(text.size());
    return true;
  }
}

}  // namespace kzrv_cli
