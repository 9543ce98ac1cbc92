// The table a CSV input holds: a header naming the 14 quantities in any
// column order, every other column carried to the output; then one
// parameter set a row.  What a field means:
//   a number (C locale, as std::from_chars reads it, a leading '+' allowed):
//     that value; beyond the doubles' range it is infinite (1e999) or 0
//     (1e-400), as R and pandas read it;
//   empty, NA, NaN or infinite (nan, inf, -Inf, ...): a missing value, a
//     value that is not a finite number, which the library gives code -9;
//   anything else (abc, 1,5 quoted, 0x1p3, a form feed): a bad field, which
//     --on-error decides about.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/records.hpp"

namespace kzrv_cli {

inline constexpr int n_quantities = 14;

// The quantities' names in enum order, from the library.
const std::array<std::string, n_quantities>& quantity_names();

struct Header {
  std::array<std::size_t, n_quantities> column{};  // 0-based column of each quantity (enum order)
  std::vector<std::size_t> carried;                // the other columns, in file order
  std::vector<std::string> names;                  // every column's name
  std::vector<std::size_t> place;                  // per column: its quantity, or 14 + its carried index
  std::int64_t line = 0;
  std::size_t columns() const { return names.size(); }
};

// Reads the header.  A missing or duplicated quantity is a Failure; so is a
// carried column with the name of one of the output's own (`reserved`) or,
// when distinct_names is set (JSON keys), a carried name given twice.
Header read_header(RecordScanner& scanner, const std::vector<std::string>& reserved, bool distinct_names);

// Reads a field's number: true with its value (NaN for a missing value),
// false when the text is not a number.  The command line reads the numbers
// of its options with it too: one syntax for both.
bool read_number(std::string_view text, double& value);

// Parses the record `span` of `text` under the header: the 14 values into
// values (enum order), the carried fields into carried (one a carried
// column, empty fields for a short row), and, for a bad row, its error
// ("line L, column C (name): ...") into error (else cleared).
void parse_row(const Header& header, std::string_view text, const RecordSpan& span, double* values,
               Field* carried, std::string& error);

}  // namespace kzrv_cli
