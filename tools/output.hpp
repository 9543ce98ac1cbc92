// Output of kzrv: a sink that reports every failed write (standard output,
// or a file written through a temporary one and renamed only when the run
// is complete), and rows written as CSV or as JSON Lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kzrv_cli {

enum class Format { csv, json };

// Bytes to standard output or to a file.  Rows are counted as they reach
// the descriptor, so a failure can say how much of the output is there.
class Sink {
 public:
  // path "" or "-": standard output.  Otherwise a temporary file beside
  // path, renamed to path by commit(); the destructor removes it when the
  // run did not get that far (a signal that ends the program removes it
  // too).  A path that names a device or pipe is written in place.
  explicit Sink(const std::string& path);
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  ~Sink();

  void append(std::string_view bytes) { buffer_.append(bytes); }
  std::string& buffer() { return buffer_; }
  void end_row();           // the bytes since the last end_row form one row
  void flush();             // writes what is buffered; a failure is a Failure
  void commit();            // flush, then (for a file) sync, close and rename into place
  bool to_file() const { return !path_.empty(); }
  const std::string& path() const { return shown_path_; }
  std::uint64_t rows_written() const { return rows_written_; }
  // What a failure after the first rows leaves behind, for its message.
  std::string partial_note() const;

 private:
  int fd_ = 1;
  std::string path_, temp_, shown_path_;
  std::string buffer_;
  std::vector<std::size_t> row_ends_;  // offsets in buffer_ where rows end
  std::uint64_t rows_written_ = 0;
  bool committed_ = false;
  bool direct_ = false;  // a device or pipe, written in place
};

// The text of a number: the shortest decimal that reads back to the same
// double.  Non-finite values are missing values (empty in CSV, null in JSON).
void append_number(std::string& out, double v);

// Rows of named cells.  CSV: a header line, fields quoted where needed,
// missing values empty.  JSON Lines: one object a row, numbers as numbers,
// missing values null, booleans true/false, text as UTF-8 strings.
class RowWriter {
 public:
  RowWriter(Sink& sink, Format format, std::vector<std::string> columns);
  void text(std::string_view s);
  void number(double v);
  void integer(std::int64_t v);
  void boolean(bool b);
  void missing();
  // JSON only: a cell holding a value already written as JSON.
  void json(std::string_view value);
  void end_row();
  Format format() const { return format_; }

 private:
  void next_cell();
  Sink& sink_;
  Format format_;
  std::vector<std::string> columns_;
  std::vector<std::string> keys_;  // JSON: "name": for each column
  std::size_t cell_ = 0;
};

// A JSON string literal of arbitrary bytes: valid UTF-8 is kept, any other
// byte is read as the Latin-1 character of that value.
void append_json_string(std::string& out, std::string_view s);
// A CSV field, quoted when it holds a comma, quote, line break or edge space.
void append_csv_field(std::string& out, std::string_view s);

}  // namespace kzrv_cli
