// Where the output goes: standard output, or a file written through a
// temporary one beside it and renamed only when the run is complete.
// Every failed write is reported, with how much of the output is there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/source.hpp"

namespace kzrv_cli {

class Sink {
 public:
  // path "" or "-": standard output.  Otherwise a temporary file beside
  // path, renamed to path by commit(); the destructor removes it when the
  // run did not get that far, and so does every fatal signal that can be
  // caught.  A path that names a device or pipe is written in place.  A
  // path that is the input file (by device and inode: through another
  // name, a symbolic or a hard link too) is refused before anything is made.
  explicit Sink(const std::string& path, const Source* input = nullptr);
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  ~Sink();

  // Bytes holding whole rows, which end at the offsets `ends` (ascending,
  // the last one bytes.size(); none for a header).
  struct Piece {
    std::string_view bytes;
    const std::vector<std::uint32_t>* ends = nullptr;
  };
  // Writes the pieces in order, in as few calls as the system allows; a
  // failure is a Failure that says how many rows reached the output before it.
  void write(const Piece* pieces, std::size_t n);
  void write(std::string_view bytes, const std::vector<std::uint32_t>& ends) {
    const Piece piece{bytes, &ends};
    write(&piece, 1);
  }
  void commit();  // for a file: sync, close and rename into place
  bool to_file() const { return !path_.empty(); }
  std::uint64_t rows_written() const { return rows_written_; }
  // What a failure after the first rows leaves behind, for its message.
  std::string partial_note() const;

 private:
  int fd_ = 1;
  std::string path_, temp_, shown_path_;
  std::uint64_t rows_written_ = 0;
  bool committed_ = false;
  bool direct_ = false;  // a device or pipe, written in place
};

// Signals that would end kzrv without a message become failures or are
// left to kill it: a file size limit (SIGXFSZ) makes writes fail with EFBIG,
// which is then reported.  Called once at the start.
void ignore_file_size_signal();

}  // namespace kzrv_cli
