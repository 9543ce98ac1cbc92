// The library's words for its quantities, validation codes and outcomes,
// made from the tables of model/tables/: one wording, which every surface
// reads from here through libkzrv.
#pragma once

#include <cstdint>

namespace kzrv {

// "msa", "mva", ..., "svwb" for the quantities 0..13 in their standard
// order; nullptr for any other index.
const char* quantity_name(std::int32_t q) noexcept;

// What a quantity is ("threshold s_A of party A", ...); nullptr for any
// other index.
const char* quantity_description(std::int32_t q) noexcept;

// The meaning of a validation code ("admissible", ...); "unknown code"
// for a value that is not one.
const char* code_meaning(std::int32_t code) noexcept;

// "invalid", "root", "end", "jump", "flat", "undefined"; "unknown" for any
// other value.
const char* status_name(std::int32_t status) noexcept;

// "smooth", "held", "fold", "jump", "none" or "mismatch"
// (model/tables/derivatives.inc); "unknown" for any other value.
const char* derivative_name(std::int32_t derivative) noexcept;

// What a status says; "unknown" for any other value.
const char* status_description(std::int32_t status) noexcept;

// "simple", "at_zero", "jump", "unresolved", "timed_out": the kinds of the items of a
// certified scan; "unknown" for any other value.
const char* item_kind_name(std::int32_t kind) noexcept;

// "complete", "reached_start", ... (model/tables/branch_statuses.inc) and
// "start_scan", ... (branch_origins.inc); "unknown" otherwise.
const char* branch_status_name(std::int32_t status) noexcept;
const char* branch_origin_name(std::int32_t origin) noexcept;

// "left_rectangle", "closed", ...: how a fold curve of a map ends; and
// "edge", "interior_line": how it was found; "unknown" otherwise.
const char* fold_curve_end_name(std::int32_t end) noexcept;
const char* fold_curve_origin_name(std::int32_t origin) noexcept;

}  // namespace kzrv
