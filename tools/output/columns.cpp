#include "output/columns.hpp"

namespace kzrv_cli {

namespace {

// The sensitivities flag only changes how many fields are read, counted from index 0.
ColumnTable columns_of(std::int32_t table, bool sensitivities, bool note) {
  ColumnTable t{table, {}, note};
  const std::int32_t n = kzrv_table_size(table, sensitivities ? 1 : 0);
  for (std::int32_t i = 0; i < n; ++i) {
    kzrv_field f{};
    kzrv_table_field(table, i, &f);
    t.fields.push_back(f);
  }
  return t;
}

}  // namespace

ColumnTable solve_columns(bool sensitivities, bool note) {
  return columns_of(KZRV_TABLE_SOLVE, sensitivities, note);
}
ColumnTable equilibria_columns(bool sensitivities, bool note) {
  return columns_of(KZRV_TABLE_EQUILIBRIA, sensitivities, note);
}
ColumnTable follow_columns(bool sensitivities, bool note) {
  return columns_of(KZRV_TABLE_FOLLOW, sensitivities, note);
}
std::vector<kzrv_field> table_fields(std::int32_t table) {
  return columns_of(table, false, false).fields;
}
ColumnTable check_columns(bool note) { return columns_of(KZRV_TABLE_CHECK, false, note); }
ColumnTable certified_columns(bool note) { return columns_of(KZRV_TABLE_CERTIFIED, false, note); }

// Sensitivities and the note are included whatever the run asks for, so whether an input column's
// name is free depends on the table alone.
std::vector<std::string> reserved_names(std::int32_t table) {
  std::vector<std::string> names;
  for (const kzrv_field& f : columns_of(table, true, true).fields) names.emplace_back(f.name);
  names.emplace_back("note");
  return names;
}

std::vector<std::string> column_names(const std::vector<std::string>& carried, const ColumnTable& t) {
  std::vector<std::string> names(carried);
  for (const kzrv_field& f : t.fields) names.emplace_back(f.name);
  if (t.note) names.emplace_back("note");
  return names;
}

void write_fields(RowOut& out, const std::vector<kzrv_field>& fields, const FieldSource& s) {
  for (const kzrv_field& f : fields) {
    if ((f.source == KZRV_SOURCE_KIND && s.root == 0) || (f.source == KZRV_SOURCE_VALUES && s.values == nullptr)) {
      out.missing();
      continue;
    }
    switch (f.source) {
      case KZRV_SOURCE_ROW: out.integer(s.row); break;
      case KZRV_SOURCE_COUNT: out.integer(s.count); break;
      case KZRV_SOURCE_ROOT: out.integer(s.root); break;
      case KZRV_SOURCE_VALUES: out.number(s.values[f.index]); break;
      case KZRV_SOURCE_SENSITIVITY: out.number(s.sensitivities[f.index]); break;
      case KZRV_SOURCE_STATUS: out.text(kzrv_status_name(s.info[f.index])); break;
      case KZRV_SOURCE_MEANING: out.text(kzrv_code_meaning(s.info[f.index])); break;
      case KZRV_SOURCE_KIND: out.text(kzrv_item_kind_name(s.info[f.index])); break;
      case KZRV_SOURCE_INFO:
        if (f.kind == KZRV_FIELD_BOOLEAN)
          out.boolean(s.info[f.index] != 0);
        else
          out.integer(s.info[f.index]);
        break;
      default: out.missing(); break;
    }
  }
}

void write_no_fields(RowOut& out, const std::vector<kzrv_field>& fields, std::int64_t row) {
  for (const kzrv_field& f : fields) {
    if (f.source == KZRV_SOURCE_ROW)
      out.integer(row);
    else
      out.missing();
  }
}

}  // namespace kzrv_cli
