// The input of a run: FILE, standard input or the built-in example, with
// its header read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "input/records.hpp"
#include "input/source.hpp"
#include "input/table.hpp"
#include "options.hpp"

namespace kzrv_cli {

class Input {
 public:
  // reserved: the output's own column names, which a carried column may not take.
  Input(const Options& options, const std::vector<std::string>& reserved);
  RecordScanner& scanner() { return stream_->scanner; }
  const Header& header() const { return header_; }
  const std::string& name() const { return stream_->source.name(); }
  const Source& source() const { return stream_->source; }
  std::vector<std::string> carried_names() const;

 private:
  struct Stream {
    explicit Stream(Source s) : source(std::move(s)), scanner(source) {}
    Source source;
    RecordScanner scanner;
  };
  std::unique_ptr<Stream> stream_;
  Header header_;
};

}  // namespace kzrv_cli
