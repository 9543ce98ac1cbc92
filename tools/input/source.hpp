// The bytes of the input: a file, standard input or text in memory (the
// built-in example), read in large pieces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kzrv_cli {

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

  // Up to `room` bytes into `to`; 0 at the end of the input.  A read error
  // is a Failure naming the source.
  std::size_t read(char* to, std::size_t room);
  // Whether read() would return without waiting for more input.
  bool ready();
  const std::string& name() const { return name_; }
  // The input's size in bytes when it is known (a regular file), else -1.
  std::int64_t size() const { return size_; }
  // Whether the input is the regular file with this device and inode
  // (whatever the path, link or descriptor it was reached by).
  bool is_file(std::uint64_t device, std::uint64_t inode) const {
    return size_ >= 0 && fd_ >= 0 && device == device_ && inode == inode_;
  }

 private:
  Source(int fd, bool owned, std::string name);

  int fd_ = -1;
  bool owned_ = false;
  bool end_ = false;
  std::string name_;
  std::string_view memory_;
  std::int64_t size_ = -1;
  std::uint64_t device_ = 0, inode_ = 0;
};

}  // namespace kzrv_cli
