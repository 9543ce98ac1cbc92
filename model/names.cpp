#include "model/names.hpp"

#include "model/parameters.hpp"
#include "model/validate.hpp"

namespace kzrv {

const char* quantity_name(std::int32_t q) noexcept {
  static constexpr const char* names[quantity_count] = {
      "msa", "mva", "maa", "mwa", "svva", "svaa", "svwa",
      "sawa", "swwa", "mcb", "mvb", "mwb", "svvb", "svwb"};
  return q >= 0 && q < quantity_count ? names[q] : nullptr;
}

const char* code_meaning(std::int32_t code) noexcept {
  switch (code) {
    case valid_set: return "admissible";
    case bad_variance: return "a variance is negative";
    case bad_va_degenerate: return "party A's v has no variance but a covariance";
    case bad_corr_va_aa: return "correlation of party A's v and a beyond +-1";
    case bad_corr_va_wa: return "correlation of party A's v and w beyond +-1";
    case bad_corr_aa_wa: return "correlation of party A's a and w beyond +-1";
    case bad_corr_vb_wb: return "correlation of party B's v and w beyond +-1";
    case bad_not_psd: return "party A's covariance matrix is not positive semidefinite";
    case bad_layout: return "a position of the layout outside 1 to 14";
    case bad_nonfinite: return "a value is not a finite number";
    default: return "unknown code";
  }
}

const char* status_name(std::int32_t status) noexcept {
  switch (static_cast<Status>(status)) {
    case Status::invalid: return "invalid";
    case Status::root: return "root";
    case Status::end: return "end";
    case Status::jump: return "jump";
    case Status::flat: return "flat";
  }
  return "unknown";
}

}  // namespace kzrv
