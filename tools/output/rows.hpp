// Rows of named cells as CSV (a header line, fields quoted where needed, a
// missing value empty, booleans true/false) or JSON Lines (one object a
// row, numbers as numbers, null for a missing value, booleans true/false,
// text as UTF-8 strings).  A number is the shortest decimal that reads
// back to the same double; a value that is not finite is missing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kzrv_cli {

enum class Format { csv, json };

// The format and the column names: shared, read-only, by every writer.
class RowFormat {
 public:
  RowFormat(Format format, std::vector<std::string> columns);
  Format format() const { return format_; }
  std::size_t columns() const { return columns_.size(); }
  // The CSV header line; nothing for JSON Lines.
  std::string header() const;
  const std::string& key(std::size_t cell) const { return keys_[cell]; }

 private:
  Format format_;
  std::vector<std::string> columns_;
  std::vector<std::string> keys_;  // JSON: "name": for each column
};

// Whole rows appended to a buffer, with the offset where each one ends.
class RowOut {
 public:
  RowOut(const RowFormat& format, std::string& bytes, std::vector<std::uint32_t>& ends)
      : format_(format), out_(bytes), ends_(ends) {}
  void text(std::string_view s);
  void number(double v);
  void integer(std::int64_t v);
  void boolean(bool b);
  void missing();
  void end_row();

 private:
  void next_cell();
  const RowFormat& format_;
  std::string& out_;
  std::vector<std::uint32_t>& ends_;
  std::size_t cell_ = 0;
};

// A JSON string literal of arbitrary bytes: valid UTF-8 is kept, any other
// byte is read as the Latin-1 character of that value.
void append_json_string(std::string& out, std::string_view s);
// A CSV field, quoted when it holds a comma, quote, line break, an edge
// space or a leading '#' (which a reader would take for a comment).
void append_csv_field(std::string& out, std::string_view s);
// The shortest decimal of a finite double.
void append_number(std::string& out, double v);

}  // namespace kzrv_cli
