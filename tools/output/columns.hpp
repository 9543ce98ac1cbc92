// The columns of each command's output, named by the library's schema
// (kzrv_table_field): the carried input columns first, in their order,
// then the fields of the command's table, then `note` (a row's input
// error) when bad rows are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kzrv.h"
#include "output/rows.hpp"

namespace kzrv_cli {

struct ColumnTable {
  std::int32_t table;               // enum kzrv_table
  std::vector<kzrv_field> fields;   // the schema's, in order
  bool note = false;                // a trailing note column
};

ColumnTable solve_columns(bool sensitivities, bool note);
ColumnTable equilibria_columns(bool sensitivities, bool note);
ColumnTable follow_columns(bool sensitivities, bool note);
ColumnTable check_columns(bool note);
ColumnTable certified_columns(bool note);

// The fields of a table without sensitivities (a map's, the branches'), in order.
std::vector<kzrv_field> table_fields(std::int32_t table);

// Every name a table may give a column (with its sensitivities, and
// `note`), which no carried input column may take.
std::vector<std::string> reserved_names(std::int32_t table);

// The output's column names: the carried ones, the fields, the note.
std::vector<std::string> column_names(const std::vector<std::string>& carried, const ColumnTable& t);

// The library's outputs of one table row, from which each field is read.
struct FieldSource {
  std::int64_t row = 0;    // the set's number, from 1
  std::int64_t count = 0;  // the set's roots (equilibria)
  std::int64_t root = 0;   // the root's number, from 1 (0: a set without roots)
  const double* values = nullptr;
  const std::int32_t* info = nullptr;
  const double* sensitivities = nullptr;  // values missing when NULL too
};

// Writes the table's fields of one row; the row of a set without items
// (root 0) has no kind.
void write_fields(RowOut& out, const std::vector<kzrv_field>& fields, const FieldSource& s);
// A row that has no results (a bad row): its number, the rest missing.
void write_no_fields(RowOut& out, const std::vector<kzrv_field>& fields, std::int64_t row);

}  // namespace kzrv_cli
