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
  RecordScanner& scanner() { return *scanner_; }
  const Header& header() const { return header_; }
  const std::string& name() const { return source_->name(); }
  std::vector<std::string> carried_names() const;

 private:
  std::unique_ptr<Source> source_;
  std::unique_ptr<RecordScanner> scanner_;
  Header header_;
};

}  // namespace kzrv_cli
