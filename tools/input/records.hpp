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
#include <string>
#include <string_view>
#include <vector>

#include "input/source.hpp"

namespace kzrv_cli {

// The longest line (or quoted record) read.  A longer line is a bad row of
// its own (skipped to its end); a longer quoted record ends the run, since
// an unclosed quote would otherwise swallow the input.
inline constexpr std::size_t max_record_bytes = std::size_t{1} << 20;

// A record in a block's text: bytes [begin, end), a quoted line break as
// '\n', without the record's own line end.
struct RecordSpan {
  std::uint32_t begin = 0, end = 0;
  std::int64_t line = 0;  // the line it starts on
  bool quotes = false;    // holds a '"'
  bool too_long = false;  // a line over max_record_bytes, dropped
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

// Records of a source, one at a time.
class RecordScanner {
 public:
  explicit RecordScanner(Source& source);
  // Appends the next record to `text` and describes it in `span`; false at
  // the end.  data_fields: the header's field count (0 before the header:
  // every '#' line is then a comment).  A quoted field open at the end of
  // the input or longer than max_record_bytes is a Failure, and so is a
  // read error.
  bool next(std::string& text, RecordSpan& span, std::size_t data_fields);
  // Whether next() would return without waiting for input: a whole line is
  // read, or the source has more (a quoted line break may still wait).
  bool ready();
  const std::string& name() const { return source_.name(); }
  std::int64_t size() const { return source_.size(); }
  // Bytes read so far (any thread may ask).
  std::int64_t bytes_read() const { return read_.load(std::memory_order_relaxed); }
  // Bytes up to the end of the last record given (the reading thread only):
  // those read, less what waits in the buffer.
  std::int64_t bytes_taken() const { return bytes_read() - static_cast<std::int64_t>(stop_ - begin_); }

 private:
  bool next_line(std::string_view& line, bool& too_long);
  bool holds_quote(std::string_view line);  // a line next_line gave
  bool refill();

  Source& source_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, stop_ = 0;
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
    }
    while (p < stop && *p != ',') ++p;
    on_field(index++, Field{at(begin), at(p), kind});
    if (p == stop) return index;
    ++p;
  }
}

}  // namespace kzrv_cli
