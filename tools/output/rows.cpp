/*
 * Encodes cell values as CSV or JSON text, appended straight to the caller's buffer. RowFormat
 * builds the JSON keys once, so a row costs only lookups. In RowOut every cell passes through
 * next_cell, which writes the comma or the key and advances cell_; end_row then compares that
 * count with the columns. Callers therefore give cells in column order, one call a column, and
 * finish with end_row.
 */
#include "output/rows.hpp"

#include <fmt/compile.h>
#include <fmt/core.h>
#include <fmt/format.h>

#include <cmath>
#include <iterator>

#include "text.hpp"

namespace kzrv_cli {

void append_number(std::string& out, double v) {
  char buffer[32];  // the longest shortest form, -2.2250738585072014e-308, has 24 characters
  char* const end = fmt::format_to(buffer, FMT_COMPILE("{}"), v);
  out.append(buffer, end);
}

void append_csv_field(std::string& out, std::string_view s) {
  // An empty field is not quoted, so in CSV it looks the same as a missing one.
  const bool quote = s.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!s.empty() && (s.front() == ' ' || s.back() == ' ' || s.front() == '#'));
  if (!quote) {
    out.append(s);
    return;
  }
  out += '"';
  for (char c : s) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || c == 0x7f) {
        fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // The length of a well-formed UTF-8 sequence starting here, or 0.
    std::size_t len = 0;
    std::uint32_t cp = 0;
    // The lead byte gives the length and the top bits of the code point; c0 and c1 could only
    // start overlong forms, so two-byte sequences need no check below. For e2 82 ac, cp goes 0x2,
    // 0x82, 0x20ac.
    if (c >= 0xc2 && c <= 0xdf) len = 2, cp = c & 0x1fu;
    else if (c >= 0xe0 && c <= 0xef) len = 3, cp = c & 0x0fu;
    else if (c >= 0xf0 && c <= 0xf4) len = 4, cp = c & 0x07u;
    bool ok = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      ok = (d & 0xc0) == 0x80;
      cp = (cp << 6) | (d & 0x3fu);
    }
    // No overlong forms, surrogates or code points beyond U+10FFFF.
    ok = ok && !(len == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) &&
         !(len == 4 && (cp < 0x10000 || cp > 0x10ffff));
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
      ++i;
    }
  }
  out += '"';
}

RowFormat::RowFormat(Format format, std::vector<std::string> columns)
    : format_(format), columns_(std::move(columns)) {
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    // The key carries its own punctuation: columns a and b give {"a": and ,"b": as prefixes.
    std::string key(c ? "," : "{");
    append_json_string(key, columns_[c]);
    keys_.push_back(key + ":");
  }
}

std::string RowFormat::header() const {
  std::string out;
  if (format_ == Format::json) return out;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (c) out += ',';
    append_csv_field(out, columns_[c]);
  }
  out += '\n';
  return out;
}

void RowOut::next_cell() {
  if (format_.format() == Format::csv) {
    if (cell_) out_ += ',';
  } else {
    out_ += format_.key(cell_);
  }
  ++cell_;
}

void RowOut::text(std::string_view s) {
  next_cell();
  if (format_.format() == Format::csv)
    append_csv_field(out_, s);
  else
    append_json_string(out_, s);
}

void RowOut::number(double v) {
  // Leaves before next_cell because missing() calls it too; otherwise the cell would count twice.
  if (!std::isfinite(v)) return missing();
  next_cell();
  append_number(out_, v);
}

void RowOut::integer(std::int64_t v) {
  next_cell();
  const fmt::format_int text(v);
  out_.append(text.data(), text.size());
}

void RowOut::boolean(bool b) {
  next_cell();
  out_ += b ? "true" : "false";
}

void RowOut::missing() {
  next_cell();
  if (format_.format() == Format::json) out_ += "null";
}

void RowOut::end_row() {
  if (cell_ != format_.columns())
    throw Failure{fmt::format("internal error: a row of {} cells under {} columns", cell_, format_.columns())};
  // The opening brace comes from the first key, so a row without columns has to write both braces
  // here.
  if (format_.format() == Format::json) out_ += cell_ ? "}" : "{}";
  out_ += '\n';
  ends_.push_back(static_cast<std::uint32_t>(out_.size()));
  cell_ = 0;
}

}  // namespace kzrv_cli
