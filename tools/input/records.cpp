#include "input/records.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstring>

#include "text.hpp"

namespace kzrv_cli {

namespace {

// The most a read asks for: large enough that reads are few, small enough
// that the bytes read beyond a block's last record, which move to the next
// block's buffer, are few too.
constexpr std::size_t read_bytes = std::size_t{1} << 17;

// An input in UTF-16 or UTF-32, told by its first bytes: a byte order mark
// (FF FE 00 00 and 00 00 FE FF for UTF-32, looked for first since the one
// begins as UTF-16's FF FE; FF FE and FE FF for UTF-16), or else text whose
// first characters are ASCII (a header, a blank line, a comment), each
// character's byte beside one (UTF-16) or three (UTF-32) zero bytes: after
// them when big-endian, before them when little-endian.  UTF-8 text holds
// no zero byte.  Up to the first head_chars characters are looked at.
struct Wide {
  const char* name;
  const char* order;
  const char* iconv;  // the name iconv reads it by, with or without a mark
};

constexpr std::size_t head_chars = 4;
constexpr std::size_t head_bytes = 4 * head_chars;

const Wide* wide_encoding(std::string_view head) {
  static constexpr Wide utf32le{"UTF-32", "little-endian", "UTF-32LE"};
  static constexpr Wide utf32be{"UTF-32", "big-endian", "UTF-32BE"};
  static constexpr Wide utf16le{"UTF-16", "little-endian", "UTF-16LE"};
  static constexpr Wide utf16be{"UTF-16", "big-endian", "UTF-16BE"};
  using namespace std::string_view_literals;
  if (head.starts_with("\xFF\xFE\0\0"sv)) return &utf32le;
  if (head.starts_with("\0\0\xFE\xFF"sv)) return &utf32be;
  if (head.starts_with("\xFF\xFE"sv)) return &utf16le;
  if (head.starts_with("\xFE\xFF"sv)) return &utf16be;
  // Characters of `width` bytes whose byte `at` alone is not zero.
  const auto ascii = [head](std::size_t width, std::size_t at) {
    const std::size_t chars = std::min(head.size() / width, head_chars);
    for (std::size_t c = 0; c < chars; ++c)
      for (std::size_t b = 0; b < width; ++b)
        if ((head[c * width + b] != '\0') != (b == at)) return false;
    return chars > 0;
  };
  if (ascii(4, 0)) return &utf32le;
  if (ascii(4, 3)) return &utf32be;
  if (ascii(2, 0)) return &utf16le;
  if (ascii(2, 1)) return &utf16be;
  return nullptr;
}

std::uint32_t at(std::size_t offset) { return static_cast<std::uint32_t>(offset); }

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

  // The state carries over between calls, so a record can be scanned line by line. For x,"a the
  // comma gives commas = 1 and the quote leaves the state at quoted, so the record goes on.
  void scan(std::string_view bytes) {
    for (char c : bytes) {
      switch (state) {
        case start:
          if (c == '"') {
            state = quoted;
            break;
          }
          // An empty field starts with its own comma, so that comma must fall through to be
          // counted.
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
  // A line that ends on a closing quote stays in quote_in_quoted, which counts as closed.
  bool open() const { return state == quoted; }
};

}  // namespace

std::string_view field_value(std::string_view text, Field f, std::string& scratch) {
  const std::string_view raw = text.substr(f.begin, f.end - f.begin);
  if (f.kind == Field::plain) return raw;
  if (f.kind == Field::quoted) return raw.substr(1, raw.size() - 2 + (raw.size() < 2 ? 1 : 0));
  // The quoted part with "" as " and a CRLF line break as '\n', then
  // whatever follows the closing quote.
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
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    scratch += raw[i];
  }
  scratch.append(raw.substr(i < raw.size() ? i : raw.size()));
  return scratch;
}

RecordScanner::RecordScanner(Source& source)
    : source_(source), own_(new char[buffer_bytes]), buffer_(own_.get()) {}

void RecordScanner::start(char* buffer) {
  // The bytes not looked at yet move to the front of the new buffer (the
  // same one when its block took no record).
  const std::size_t pending = stop_ - begin_;
  std::memmove(buffer, buffer_ + begin_, pending);
  buffer_ = buffer;
  kept_ = begin_ = 0;
  stop_ = pending;
  quote_known_ = false;
  if (own_ && buffer != own_.get()) own_.reset();
}

bool RecordScanner::holds_quote(std::size_t begin, std::size_t end) {
  if (!quote_known_ || begin < quote_from_ || quote_at_ < begin) {
    const auto* q = static_cast<const char*>(std::memchr(buffer_ + begin, '"', stop_ - begin));
    quote_at_ = q ? static_cast<std::size_t>(q - buffer_) : stop_;
    quote_from_ = begin;
    quote_known_ = true;
  }
  return quote_at_ < end;
}

RecordScanner::Read RecordScanner::refill(std::size_t& from, bool wait) {
  if (end_) return Read::at_end;
  if (!wait && !source_.ready()) return Read::later;
  if (buffer_bytes - stop_ < read_bytes && from > kept_) {
    // Room made by moving the bytes from `from` on (the record begun) down
    // to the end of the records kept.
    const std::size_t shift = from - kept_;
    std::memmove(buffer_ + kept_, buffer_ + from, stop_ - from);
    from -= shift;
    begin_ -= shift;
    stop_ -= shift;
  }
  if (stop_ == buffer_bytes) return Read::no_room;
  quote_known_ = false;  // the bytes moved or grew
  const std::size_t got = source_.read(buffer_ + stop_, std::min(read_bytes, buffer_bytes - stop_));
  if (got == 0) {
    end_ = true;
    return Read::at_end;
  }
  stop_ += got;
  read_.fetch_add(static_cast<std::int64_t>(got), std::memory_order_relaxed);
  return Read::line;
}

RecordScanner::Read RecordScanner::next_line(std::size_t& from, Line& l, bool wait) {
  l.too_long = l.cr = false;
  std::size_t searched = begin_;  // bytes before it hold no line feed
  for (;;) {
    const auto* nl = static_cast<const char*>(std::memchr(buffer_ + searched, '\n', stop_ - searched));
    if (nl != nullptr || (end_ && begin_ < stop_)) {
      const std::size_t end = nl ? static_cast<std::size_t>(nl - buffer_) : stop_;
      l.begin = begin_;
      l.end = end;
      begin_ = nl ? end + 1 : stop_;
      if (l.end > l.begin && buffer_[l.end - 1] == '\r') --l.end, l.cr = true;
      ++line_;
      if (l.end - l.begin > max_record_bytes) l.too_long = true, l.end = l.begin;
      return Read::line;
    }
    if (end_) return Read::at_end;
    if (stop_ - begin_ > max_record_bytes) {
      // Too long: dropped through its line feed, whatever its length, read
      // into the room after the records kept.
      ++line_;
      l.too_long = true;
      from = begin_ = stop_ = l.begin = l.end = kept_;
      quote_known_ = false;
      for (;;) {
        const std::size_t got = source_.read(buffer_ + kept_, std::min(read_bytes, buffer_bytes - kept_));
        if (got == 0) {
          end_ = true;
          return Read::line;
        }
        read_.fetch_add(static_cast<std::int64_t>(got), std::memory_order_relaxed);
        if (const auto* lf = static_cast<const char*>(std::memchr(buffer_ + kept_, '\n', got))) {
          begin_ = static_cast<std::size_t>(lf - buffer_) + 1;
          stop_ = kept_ + got;
          return Read::line;
        }
      }
    }
    const std::size_t pending = stop_ - begin_;
    const Read r = refill(from, wait);
    if (r == Read::later || r == Read::no_room) return r;
    searched = begin_ + pending;
  }
}

RecordScanner::Got RecordScanner::next(RecordSpan& span, std::size_t data_fields, bool wait) {
  for (;;) {
    const std::int64_t lines_before = line_;
    std::size_t from = begin_;  // the record's first byte, wherever refills move it
    Line l;
    // Without room or input for the rest of a record, it is read again
    // from its start by the next call, in the next buffer when this one
    // holds records (else it cannot be longer than the buffer).
    const auto again = [&](Read r) {
      begin_ = from;
      line_ = lines_before;
      if (r == Read::later) return Got::not_ready;
      if (kept_ == 0)
        throw Failure{fmt::format("{}, line {}: a record longer than {} bytes", source_.name(), line_ + 1,
                                  buffer_bytes)};
      return Got::full;
    };
    const Read first = next_line(from, l, wait);
    if (first == Read::at_end) return Got::end;
    if (first != Read::line) return again(first);
    if (line_ == 1 && !l.too_long) {
      // The input's first bytes, past the first line where it is shorter
      // (a blank line in UTF-16 is two bytes), then its encoding.
      while (stop_ - l.begin < head_bytes && !end_) {
        const Read r = refill(from, wait);
        if (r == Read::later || r == Read::no_room) return again(r);
      }
      if (const Wide* w = wide_encoding({buffer_ + l.begin, std::min(stop_ - l.begin, head_bytes)}))
        throw Failure{fmt::format("{}: the input is {} ({}); convert it to UTF-8 (iconv -f {} -t UTF-8)",
                                  source_.name(), w->name, w->order, w->iconv)};
      if (l.end - l.begin >= 3 && std::memcmp(buffer_ + l.begin, "\xEF\xBB\xBF", 3) == 0) l.begin += 3;
    }
    if (l.too_long) {
      span = RecordSpan{at(kept_), at(kept_), line_, false, true, false};
      return Got::record;
    }
    const std::string_view text(buffer_ + l.begin, l.end - l.begin);
    if (blank(text)) continue;
    const bool quotes = holds_quote(l.begin, l.end);
    const bool hash = text.front() == '#';
    Quoting q;
    if (!quotes) {
      if (hash) q.commas = static_cast<std::size_t>(std::count(text.begin(), text.end(), ','));
    } else {
      q.scan(text);
    }
    // A comment: a '#' line that is not a row of the table.
    if (hash && (data_fields == 0 || (!q.open() && q.commas + 1 != data_fields))) continue;
    span = RecordSpan{0, 0, line_, quotes, false, false};
    from = l.begin;
    std::size_t end = l.end;
    // The record's length with its line breaks as '\n'.
    std::size_t length = l.end - l.begin;
    bool cr = l.cr;
    while (q.open()) {
      const Read more = next_line(from, l, wait);
      if (more == Read::later || more == Read::no_room) return again(more);
      if (more == Read::at_end)
        throw Failure{fmt::format("{}, line {}: a quoted field is not closed before the end of the input",
                                  source_.name(), span.line)};
      if (l.too_long || length + 1 + (l.end - l.begin) > max_record_bytes)
        throw Failure{fmt::format("{}, line {}: a quoted field longer than {} bytes (is a quote not closed?)",
                                  source_.name(), span.line, max_record_bytes)};
      span.crlf = span.crlf || cr;
      length += 1 + (l.end - l.begin);
      q.scan("\n");
      q.scan({buffer_ + l.begin, l.end - l.begin});
      cr = l.cr;
      end = l.end;
    }
    span.begin = at(from);
    span.end = at(end);
    kept_ = end;
    return Got::record;
  }
}

}  // namespace kzrv_cli
