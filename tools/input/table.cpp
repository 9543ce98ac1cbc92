#include "input/table.hpp"

#include <strings.h>

#include <fast_float/fast_float.h>
#include <fmt/core.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "kzrv.h"
#include "text.hpp"

namespace kzrv_cli {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

constexpr std::size_t absent = static_cast<std::size_t>(-1);

}  // namespace

const std::array<std::string, n_quantities>& quantity_names() {
  static const std::array<std::string, n_quantities> names = [] {
    std::array<std::string, n_quantities> out;
    for (int q = 0; q < n_quantities; ++q) out[q] = kzrv_quantity_name(q);
    return out;
  }();
  return names;
}

Header read_header(RecordScanner& scanner, const std::vector<std::string>& reserved, bool distinct_names) {
  RecordSpan span;
  if (scanner.next(span, 0) != RecordScanner::Got::record) throw Failure{fmt::format("{}: no header line", scanner.name())};
  const std::string_view text = scanner.text();
  if (span.too_long)
    throw Failure{fmt::format("{}, line {}: a line longer than {} bytes", scanner.name(), span.line, max_record_bytes)};
  Header h;
  h.line = span.line;
  const auto& names = quantity_names();
  h.column.fill(absent);
  std::unordered_map<std::string_view, std::size_t> seen;
  std::string scratch;
  split_fields(text, span, [&](std::size_t, Field f) {
    const std::string_view value = field_value(text, f, scratch);
    h.names.emplace_back(f.kind == Field::plain ? trim(value) : value);
  });
  for (std::size_t c = 0; c < h.names.size(); ++c) {
    const std::string& name = h.names[c];
    int q = 0;
    while (q < n_quantities && name != names[q]) ++q;
    const auto [earlier, first] = seen.emplace(name, c);
    if (!first && (q < n_quantities || distinct_names))
      throw Failure{fmt::format("{}, line {}, column {}: duplicated column {} (also column {}){}", scanner.name(),
                                h.line, c + 1, excerpt(name), earlier->second + 1,
                                q < n_quantities ? "" : "; JSON objects need distinct names")};
    if (q < n_quantities) {
      h.column[q] = c;
      continue;
    }
    for (const std::string& r : reserved)
      if (name == r)
        throw Failure{fmt::format("{}, line {}, column {}: column {} has the name of an output column; rename it",
                                  scanner.name(), h.line, c + 1, excerpt(name))};
    h.carried.push_back(c);
  }
  std::string missing;
  for (int q = 0; q < n_quantities; ++q) {
    if (h.column[q] != absent) continue;
    missing += fmt::format("{}'{}'", missing.empty() ? "" : ", ", names[q]);
    // The first near miss in letter case is likely the column meant.
    for (std::size_t c : h.carried)
      if (h.names[c].size() == names[q].size() &&
          ::strncasecmp(h.names[c].c_str(), names[q].c_str(), names[q].size()) == 0) {
        missing += fmt::format(" (column {} is {})", c + 1, excerpt(h.names[c]));
        break;
      }
  }
  if (!missing.empty())
    throw Failure{fmt::format("{}, line {}: missing column {}", scanner.name(), h.line, missing)};
  h.place.assign(h.names.size(), 0);
  for (int q = 0; q < n_quantities; ++q) h.place[h.column[q]] = static_cast<std::size_t>(q);
  for (std::size_t k = 0; k < h.carried.size(); ++k) h.place[h.carried[k]] = n_quantities + k;
  return h;
}

bool read_number(std::string_view text, double& value) {
  text = trim(text);
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  // A missing value is accepted as NaN and does not make the row bad.
  if (text.empty() || text == "NA") {
    value = nan;
    return true;
  }
  // from_chars takes no leading plus, so +1.5 is read as 1.5; +-1 keeps its plus and is refused.
  if (text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-') text.remove_prefix(1);
  const char* const end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (stop != end || ec == std::errc::invalid_argument) return false;
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range of doubles: strtod's answer, 0 or an infinity with its sign.
    const std::string copy(text);
    value = std::strtod(copy.c_str(), nullptr);
  }
  return true;
}

// values needs room for n_quantities numbers and carried for one Field per carried column. Both
// are filled with defaults first, so a short row keeps nothing from an earlier use of the storage.
// The carried offsets refer to text, which must stay unchanged while they are used.
void parse_row(const Header& header, std::string_view text, const RecordSpan& span, double* values,
               Field* carried, std::string& error) {
  error.clear();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  for (int q = 0; q < n_quantities; ++q) values[q] = nan;
  const std::size_t n_carried = header.carried.size();
  for (std::size_t k = 0; k < n_carried; ++k) carried[k] = Field{span.begin, span.begin, Field::plain};
  if (span.too_long) {
    error = fmt::format("line {}: a line longer than {} bytes", span.line, max_record_bytes);
    return;
  }
  // Each column's place: a quantity, a carried column, by one walk of the header.
  const std::size_t columns = header.columns();
  std::string scratch;
  std::size_t bad_column = absent, bad_quantity = 0;
  const std::size_t* place = header.place.data();
  const auto on_field = [&](std::size_t c, Field f) {
    // Surplus fields are dropped here but still counted, and the count makes the row bad below.
    if (c >= columns) return;
    const std::size_t p = place[c];
    if (p >= n_quantities) {
      carried[p - n_quantities] = f;
      return;
    }
    // read_number() comes first in the condition so that later columns are still read after a bad
    // one; only the first bad one is reported.
    if (!read_number(field_value(text, f, scratch), values[p]) && bad_column == absent) {
      bad_column = c;
      bad_quantity = p;
    }
  };
  std::size_t fields = 0;
  if (span.quotes) {
    fields = split_fields(text, span, on_field);
  } else {
    // No quotes: a number is read where its field starts, and when it ends
    // the field (the common case) no other pass is made over it; any other
    // field goes through on_field.
    const char* const base = text.data();
    const char* p = base + span.begin;
    const char* const stop = base + span.end;
    for (;;) {
      const std::size_t c = fields++;
      const char* end = nullptr;
      if (c < columns && place[c] < n_quantities) {
        double v;
        // The result counts only if the number reaches a comma or the end. In "2.5 ," it stops at
        // the space, so the field goes to on_field, where read_number() trims it; an empty field
        // or NA takes that way too.
        const auto [at, ec] = fast_float::from_chars(p, stop, v, fast_float::chars_format::general);
        if (ec == std::errc() && at != p && (at == stop || *at == ',')) {
          values[place[c]] = v;
          end = at;
        }
      }
      if (end == nullptr) {
        const void* comma = std::memchr(p, ',', static_cast<std::size_t>(stop - p));
        end = comma ? static_cast<const char*>(comma) : stop;
        on_field(c, Field{static_cast<std::uint32_t>(p - base), static_cast<std::uint32_t>(end - base), Field::plain});
      }
      // After a trailing comma p equals stop and one more pass counts the empty last field, so
      // "1,2," has three.
      if (end == stop) break;
      p = end + 1;
    }
  }
  // A wrong count is reported ahead of a bad number, which may only be the result of shifted
  // columns.
  if (fields != columns) {
    error = fmt::format("line {}: {} fields, but the header names {} columns", span.line, fields, columns);
  } else if (bad_column != absent) {
    const Field f = [&] {  // found again: errors are rare
      Field found;
      split_fields(text, span, [&](std::size_t c, Field g) {
        if (c == bad_column) found = g;
      });
      return found;
    }();
    error = fmt::format("line {}, column {} ({}): not a number: {}", span.line, bad_column + 1,
                        quantity_names()[bad_quantity], excerpt(field_value(text, f, scratch)));
  }
  // Numbers read before the fault was found are wiped, so no partial set gets out; the carried
  // fields are kept.
  if (!error.empty())
    for (int q = 0; q < n_quantities; ++q) values[q] = nan;
}

}  // namespace kzrv_cli
