// Reading parameter sets from CSV (RFC 4180) as a stream: quoted fields
// and headers, doubled quotes, line breaks inside quotes, CRLF, a UTF-8
// byte order mark.  The 14 quantities are found by name; every other
// column is carried through unchanged.  Memory is bounded by one line and
// one block of rows, whatever the length of the input.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text.hpp"

namespace kzrv_cli {

inline constexpr int n_quantities = 14;

// The longest line (or quoted record) read; longer ones are an error, so
// an unclosed quote cannot swallow the input into memory.
inline constexpr std::size_t max_record_bytes = std::size_t{1} << 20;

// Bytes from a file descriptor or from memory, one line at a time.
class Source {
 public:
  static Source file(const std::string& path);  // "" is refused, a directory too
  static Source standard_input();
  static Source memory(std::string_view text, std::string name);
  Source(Source&&) noexcept;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  Source& operator=(Source&&) = delete;
  ~Source();

  // The next line without its line feed; false at the end of the input.
  // A read error is a Failure naming the source.
  bool next_line(std::string& line);
  // Whether next_line would return without waiting for more input.
  bool ready();
  const std::string& name() const { return name_; }

 private:
  Source(int fd, bool owned, std::string name);
  bool fill();

  int fd_ = -1;
  bool owned_ = false;
  bool end_ = false;
  std::string name_;
  std::string_view memory_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, stop_ = 0;
};

// One record of the file: its fields and the line it starts on.
struct Record {
  std::int64_t line = 0;
  std::vector<std::string> fields;
  std::vector<bool> quoted;
};

// Records of a CSV source.  Blank lines are skipped; a line starting with
// '#' is a comment unless it splits, on its own line, into as many fields
// as the header has (then it is a data row, and "#N/A" a bad field).
class CsvReader {
 public:
  explicit CsvReader(Source& source) : source_(source) {}
  // The next record; data_fields is the header's field count (0 before
  // the header: then every '#' line is a comment).  False at the end.
  bool next(Record& record, std::size_t data_fields);
  bool ready() { return source_.ready(); }
  const std::string& name() const { return source_.name(); }

 private:
  Source& source_;
  std::string line_;
  std::int64_t line_number_ = 0;
};

// Which column holds what.
struct Header {
  std::array<std::size_t, n_quantities> column{};  // 0-based column of each quantity (enum order)
  std::vector<std::size_t> carried;                // the other columns, in file order
  std::vector<std::string> names;                  // every column's name
  std::int64_t line = 0;
};

// One parameter set as read: its values in enum order, its carried fields,
// and, for a bad row, why (empty when the row is good).
struct Row {
  std::int64_t number = 0;  // 1 = the first data row
  std::int64_t line = 0;
  std::array<double, n_quantities> values{};
  std::vector<std::string> carried;
  std::string error;  // "line L, column C (name): ..."
};

// Reads the header, then the rows, block by block.
class Table {
 public:
  // Reads the header.  Columns other than the quantities are carried
  // unless they take a reserved name (one of the output's own).  A missing
  // or duplicated quantity is a Failure, and so is a duplicated carried name
  // when distinct_names is set (JSON keys).
  Table(CsvReader& reader, const std::vector<std::string_view>& reserved, bool distinct_names);
  const Header& header() const { return header_; }

  // Reads up to `limit` rows into block (reusing its storage) and returns
  // how many.  It stops early when more input is not ready yet (so output
  // follows input that trickles in), after about 8 MiB of carried fields,
  // and, when stop_at_bad is set, after the first bad row.
  std::size_t read_block(std::vector<Row>& block, std::size_t limit, bool stop_at_bad);

  // Parses the next row without the values (`residual`, `equilibria --row`
  // look for one row); false at the end.
  bool read_one(Row& row, bool values);

 private:
  void parse(Row& row, bool values);

  CsvReader& reader_;
  std::optional<Failure> pending_;  // a read failure after the rows of the last block
  Header header_;
  Record record_;
  std::int64_t rows_ = 0;
};

// The quantities' names in enum order, from the library.
const std::array<std::string, n_quantities>& quantity_names();

}  // namespace kzrv_cli
