// CSV records (RFC 4180) of a byte source: quoted fields, doubled quotes,
// line breaks inside quotes, CRLF, a UTF-8 byte order mark (UTF-16 text,
// with or without its mark, is refused with its name).  Blank lines
// are skipped; a line starting with '#' is a comment unless it is a row:
// it opens a quoted field that goes on past the line's end, or it has as
// many fields as the header.  Lenient where the RFC is strict: a quote
// inside an unquoted field and text after a closing quote are kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/source.hpp"

namespace kzrv_cli {

// The longest line (or quoted record) read.  A longer line is a bad row of
// its own (skipped to its end); a longer quoted record ends the run, since
// an unclosed quote would otherwise swallow the input.
inline constexpr std::size_t max_record_bytes = std::size_t{1} << 20;

// The bytes of a block: what was read, in place, so that its records are
// parsed where they lie.  Room for the longest record and a read beyond it
// (a quoted record's raw bytes hold at most twice its length, with CRLF
// line ends); only the pages a block fills become resident.
inline constexpr std::size_t buffer_bytes = 4 * max_record_bytes;

// A record in a block's text: bytes [begin, end), without the record's
// own line end.  A quoted line break is kept as it was read; crlf says
// that one of them is CRLF, which a field's value reads as '\n'.
struct RecordSpan {
  std::uint32_t begin = 0, end = 0;
  std::int64_t line = 0;  // the line it starts on
  bool quotes = false;    // holds a '"'
  bool too_long = false;  // a line over max_record_bytes, dropped
  bool crlf = false;      // a quoted line break is CRLF
};

// A field of a record: bytes [begin, end) of the text (absolute offsets).
struct Field {
  enum Kind : std::uint8_t { plain, quoted, escaped };  // quoted: "text"; escaped: needs unquoting
  std::uint32_t begin = 0, end = 0;
  Kind kind = plain;
};

// The field's value: a view of `text` or, for an escaped field, of `scratch`.
std::string_view field_value(std::string_view text, Field f, std::string& scratch);

// Calls on_field(index, field) for each field of the record `span` of
// `text`, in order, and returns the number of fields.
template <class F>
std::size_t split_fields(std::string_view text, const RecordSpan& span, F&& on_field);

// Records of a source, one at a time, found in place in the buffer they
// were read into.  Each block of records has a buffer of its own
// (buffer_bytes); start() hands the scanner the next one, into which the
// bytes read beyond the last record move, while the records before stay
// where they are for as long as their block is in flight.
class RecordScanner {
 public:
  explicit RecordScanner(Source& source);
  // The next block's buffer (buffer_bytes, not the current one).
  void start(char* buffer);
  enum class Got { record, end, full, not_ready };
  // The next record, described by `span` in text(): record; or end, at the
  // end of the input; or full, when the current buffer has no room for it
  // (never when it holds no record yet); or, when wait is false, not_ready
  // when it is not all read and the source has nothing ready (reading on
  // would wait).  After full or not_ready the record is read again by the
  // next call.  data_fields: the header's field count (0 before the
  // header: every '#' line is then a comment).  A quoted field open at the
  // end of the input or longer than max_record_bytes is a Failure, and so
  // is a read error.
  Got next(RecordSpan& span, std::size_t data_fields, bool wait = true);
  // The current buffer's records: the bytes up to the end of the last one.
  std::string_view text() const { return {buffer_, kept_}; }
  // The bytes of the records in the current buffer.
  std::size_t kept() const { return kept_; }
  const std::string& name() const { return source_.name(); }
  std::int64_t size() const { return source_.size(); }
  // Bytes read so far (any thread may ask).
  std::int64_t bytes_read() const { return read_.load(std::memory_order_relaxed); }
  // Bytes up to the end of the last record given (the reading thread only):
  // those read, less what waits in the buffer.
  std::int64_t bytes_taken() const { return bytes_read() - static_cast<std::int64_t>(stop_ - begin_); }

 private:
  // A line: bytes [begin, end) of the buffer, without its line end.
  struct Line {
    std::size_t begin = 0, end = 0;
    bool too_long = false;  // over max_record_bytes: dropped, begin = end
    bool cr = false;        // it ended with CRLF
  };
  enum class Read { line, at_end, later, no_room };
  // from: the first byte to keep with what follows (the record begun),
  // moved with it when room is made.
  Read next_line(std::size_t& from, Line& l, bool wait);
  Read refill(std::size_t& from, bool wait);
  bool holds_quote(std::size_t begin, std::size_t end);

  Source& source_;
  std::unique_ptr<char[]> own_;  // the buffer before the first start() (the header's)
  char* buffer_;
  // Bytes [0, kept_) hold records handed out, [begin_, stop_) are read and
  // not yet looked at.
  std::size_t kept_ = 0, begin_ = 0, stop_ = 0;
  // The next '"' in the buffer from quote_from_ on (stop_ when there is
  // none), so that a run of lines without quotes is searched once.
  std::size_t quote_from_ = 0, quote_at_ = 0;
  bool quote_known_ = false;
  bool end_ = false;
  std::int64_t line_ = 0;
  std::atomic<std::int64_t> read_{0};
};

// ---- split_fields --------------------------------------------------------

template <class F>
std::size_t split_fields(std::string_view text, const RecordSpan& span, F&& on_field) {
  const char* const base = text.data();
  const char* p = base + span.begin;
  const char* const stop = base + span.end;
  std::size_t index = 0;
  const auto at = [base](const char* q) { return static_cast<std::uint32_t>(q - base); };
  if (!span.quotes) {
    // No quote: fields are the text between commas.
    for (;;) {
      const void* c = std::memchr(p, ',', static_cast<std::size_t>(stop - p));
      const char* end = c ? static_cast<const char*>(c) : stop;
      on_field(index++, Field{at(p), at(end), Field::plain});
      if (!c) return index;
      p = end + 1;
    }
  }
  for (;;) {
    const char* begin = p;
    Field::Kind kind = Field::plain;
    if (p < stop && *p == '"') {
      // A quoted field: to its closing quote; "" is a quote.
      kind = Field::quoted;
      ++p;
      for (;;) {
        while (p < stop && *p != '"') ++p;
        if (p + 1 < stop && p[1] == '"') {
          kind = Field::escaped;
          p += 2;
          continue;
        }
        break;
      }
      if (p < stop) ++p;  // the closing quote
      if (p < stop && *p != ',') kind = Field::escaped;  // text after the closing quote
      if (span.crlf) kind = Field::escaped;              // a CRLF line break read as '\n'
    }
    while (p < stop && *p != ',') ++p;
    on_field(index++, Field{at(begin), at(p), kind});
    if (p == stop) return index;
    ++p;
  }
}

}  // namespace kzrv_cli
