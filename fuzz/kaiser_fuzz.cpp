// eigen_MP_kaiser_ on random orders, row counts, strides and contents, in a
// guarded buffer.
//
// The matrix block is laid into a buffer whose every other cell holds a
// marker; the view's strides are of either sign and of any size that keeps
// the n x n elements apart (row-major or column-major, with gaps).  After
// the call every cell outside the block and outside evals(1..n) still holds
// its marker.  fault = 1 exactly when n < 1 or n > nrow, and then nothing
// at all is written; otherwise fault is 0 or 2, trace is the sum of the
// diagonal in order, evsum the sum of evals in order, evals are not
// negative, and for a finite symmetric block of moderate size whose
// iteration converged the eigenvalues carry the whole Frobenius norm
// (sum evals^2 = sum a_ij^2) and the columns are orthonormal.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_input.hpp"
#include "lib_kzrv.h"

namespace {

constexpr double marker = -7.77e77;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.byte();
  const std::int32_t n = in.integer(-2, 9);
  const std::int64_t near = static_cast<std::int64_t>(n) + in.byte() % 3;
  std::int32_t nrow = (mode & 1) ? in.integer(-2, 12)
                                 : static_cast<std::int32_t>(std::min<std::int64_t>(near, INT32_MAX));
  // A host that claims an order above 9 with enough rows would have to pass
  // that much matrix; only orders up to 9 are laid out.
  if (n > 9 && n <= nrow) return 0;
  const std::int32_t dim = (n >= 1 && n <= 9) ? n : 3;

  // Strides: the inner one 1..3 in magnitude, the outer one at least dim
  // times it, either sign each, and the two roles exchanged at random.
  const std::ptrdiff_t inner = 1 + in.byte() % 3;
  const std::ptrdiff_t outer = inner * (dim + in.byte() % 3);
  std::ptrdiff_t rs = (mode & 2) ? outer : inner, cs = (mode & 2) ? inner : outer;
  if (mode & 4) rs = -rs;
  if (mode & 8) cs = -cs;
  const std::ptrdiff_t es = (1 + in.byte() % 3) * ((mode & 16) ? -1 : 1);

  const std::ptrdiff_t guard = 8;
  const std::ptrdiff_t span = (dim - 1) * (std::abs(rs) + std::abs(cs)) + 1;
  std::vector<double> buf(static_cast<std::size_t>(span + 2 * guard), marker);
  // Element (1, 1) sits where every later element stays inside the span.
  const std::ptrdiff_t origin = guard + (rs < 0 ? -rs * (dim - 1) : 0) + (cs < 0 ? -cs * (dim - 1) : 0);
  double* base = buf.data() + origin;
  auto at = [&](int i, int j) -> double& { return base[(i - 1) * rs + (j - 1) * cs]; };

  const std::ptrdiff_t espan = (dim - 1) * std::abs(es) + 1;
  std::vector<double> ebuf(static_cast<std::size_t>(espan + 2 * guard), marker);
  double* ebase = ebuf.data() + guard + (es < 0 ? -es * (dim - 1) : 0);

  const bool symmetric = (mode & 32) == 0;
  const bool moderate = (mode & 64) == 0;
  for (int j = 1; j <= dim; ++j)
    for (int i = 1; i <= dim; ++i) {
      if (symmetric && i < j) continue;
      const double v = moderate ? in.between(-10.0, 10.0) : in.real();
      at(i, j) = v;
      if (symmetric) at(j, i) = v;
    }
  std::vector<double> input(static_cast<std::size_t>(dim * dim));
  for (int j = 1; j <= dim; ++j)
    for (int i = 1; i <= dim; ++i) input[(i - 1) + (j - 1) * dim] = at(i, j);
  const std::vector<double> before = buf;

  kzrv_matrix_view amat{base, {{rs, dim}, {cs, dim}}};
  kzrv_vector_view evals{ebase, {{es, dim}}};
  double trace = marker, evsum = marker;
  std::int32_t fault = -99;
  const std::int32_t n0 = n, nrow0 = nrow;
  eigen_MP_kaiser_(&amat, &nrow, &n, &evals, &trace, &evsum, &fault);
  FUZZ_CHECK(n == n0 && nrow == nrow0, n, nrow);

  if (n < 1 || n > nrow) {
    FUZZ_CHECK(fault == 1, fault, n, nrow);
    for (std::size_t i = 0; i < buf.size(); ++i) FUZZ_CHECK(fuzz::unchanged(buf[i], before[i]), static_cast<double>(i));
    for (double e : ebuf) FUZZ_CHECK(fuzz::unchanged(e, marker), e);
    FUZZ_CHECK(fuzz::unchanged(trace, marker) && fuzz::unchanged(evsum, marker), trace, evsum);
    return 0;
  }
  FUZZ_CHECK(fault == 0 || fault == 2, fault);

  // Outside the block and evals(1..n): markers only.
  std::vector<char> in_block(buf.size(), 0), in_evals(ebuf.size(), 0);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) in_block[static_cast<std::size_t>(&at(i, j) - buf.data())] = 1;
    in_evals[static_cast<std::size_t>(ebase + (j - 1) * es - ebuf.data())] = 1;
  }
  for (std::size_t i = 0; i < buf.size(); ++i)
    if (!in_block[i]) FUZZ_CHECK(fuzz::unchanged(buf[i], marker), static_cast<double>(i), buf[i]);
  for (std::size_t i = 0; i < ebuf.size(); ++i)
    if (!in_evals[i]) FUZZ_CHECK(fuzz::unchanged(ebuf[i], marker), static_cast<double>(i), ebuf[i]);

  double tr = 0.0, sum = 0.0, frob = 0.0, evsq = 0.0;
  bool finite = true;
  for (int j = 1; j <= n; ++j) {
    tr = tr + input[(j - 1) * (dim + 1)];
    const double e = ebase[(j - 1) * es];
    FUZZ_CHECK(e >= 0.0 || std::isnan(e), e);
    sum = sum + e;
    evsq += e * e;
    for (int i = 1; i <= n; ++i) {
      const double v = input[(i - 1) + (j - 1) * dim];
      finite = finite && std::isfinite(v);
      frob += v * v;
    }
  }
  FUZZ_CHECK(fuzz::same_bits(trace, tr), trace, tr);
  FUZZ_CHECK(fuzz::same_bits(evsum, sum), evsum, sum);
  if (symmetric && moderate && finite && fault == 0 && frob > 1e-20) {
    FUZZ_CHECK(std::fabs(evsq - frob) <= 1e-9 * frob, evsq, frob);
    for (int j = 1; j <= n; ++j) {
      if (!(ebase[(j - 1) * es] > 1e-3 * std::sqrt(frob))) continue;
      for (int k = j; k <= n; ++k) {
        if (!(ebase[(k - 1) * es] > 1e-3 * std::sqrt(frob))) continue;
        double dot = 0.0;
        for (int i = 1; i <= n; ++i) dot += at(i, j) * at(i, k);
        FUZZ_CHECK(std::fabs(dot - (j == k ? 1.0 : 0.0)) <= 1e-6, j, k, dot);
      }
    }
  }
  return 0;
}
