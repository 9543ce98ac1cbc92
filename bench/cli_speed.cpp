// kzrv solve against libkzrv's batch on the same sets, in one run:
//   kzrv_bench_cli KZRV [N] [DIR]   (KZRV: any kzrv, an older build too)
// writes N (10^6) seeded valid sets as CSV into DIR (/tmp), then times, the
// best of several runs each, kzrv and the batch in turns: kzrv_solve on all the sets at once with every core and on
// one thread; the tool's parsing of the file and its formatting of the
// results alone, on one thread; and `kzrv solve FILE --threads 0` and
// `--threads 1` with the output to /dev/null.  It prints the two ratios the
// tool is held to: kzrv at every core over the batch at every core, and kzrv
// on one thread over the batch on one thread plus parsing and formatting.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/core.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "input/records.hpp"
#include "input/source.hpp"
#include "input/table.hpp"
#include "kzrv.h"
#include "output/columns.hpp"
#include "output/rows.hpp"
#include "tests/support/random_sets.hpp"

extern char** environ;

namespace {

// CPU seconds (user and system) of this process and of its waited-for children.
double cpu_seconds() {
  double total = 0.0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    getrusage(who, &u);
    total += static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
  }
  return total;
}

double last_cpu = 0.0;  // the CPU seconds of the last once()

double once(const std::function<void()>& f) {
  const double c0 = cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  last_cpu = cpu_seconds() - c0;
  return wall;
}

double seconds(const std::function<void()>& f) {
  double best = 1e300;
  for (int rep = 0; rep < 3; ++rep) best = std::min(best, once(f));
  return best;
}

// The best of `reps` runs of each, taken in turns, so that the load of a
// shared machine falls on both alike.
struct Turns {
  double a, b, cpu_a, cpu_b;  // the best walls, and the CPU seconds of those runs
};

Turns in_turns(int reps, const std::function<void()>& a, const std::function<void()>& b) {
  Turns t{1e300, 1e300, 0.0, 0.0};
  for (int rep = 0; rep < reps; ++rep) {
    if (const double w = once(a); w < t.a) t.a = w, t.cpu_a = last_cpu;
    if (const double w = once(b); w < t.b) t.b = w, t.cpu_b = last_cpu;
  }
  return t;
}

void run_kzrv(const std::string& kzrv, const std::string& file, const char* threads) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args{kzrv, "solve", file, "--threads", threads};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, kzrv.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::exit(2);
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kzrv_bench_cli KZRV [N] [DIR]\n");
    return 2;
  }
  const std::string kzrv = argv[1];
  const std::int64_t n = argc > 2 ? std::atoll(argv[2]) : 1000000;
  const std::string file = std::string(argc > 3 ? argv[3] : "/tmp") + "/kzrv_cli_bench.csv";
  const std::vector<double> sets = kzrv::sets::random_valid_sets(static_cast<std::size_t>(n), 1);
  {
    std::string text;
    for (int q = 0; q < 14; ++q) text += fmt::format("{}{}", q ? "," : "", kzrv_quantity_name(q));
    text += '\n';
    for (std::int64_t j = 0; j < n; ++j)
      for (int q = 0; q < 14; ++q) text += fmt::format("{}{}", sets[14 * j + q], q == 13 ? "\n" : ",");
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) return 2;
    std::printf("%lld sets, %zu bytes of CSV in %s, %d threads\n", static_cast<long long>(n), text.size(),
                file.c_str(), kzrv_thread_count(0));
  }
  std::vector<double> results(KZRV_VALUES_WIDTH * n);
  std::vector<std::int32_t> info(4 * n);
  kzrv_options o;
  kzrv_default_options(&o);
  const auto batch = [&](std::int32_t threads) {
    o.threads = threads;
    kzrv_solve(n, sets.data(), nullptr, &o, results.data(), info.data(), nullptr);
  };

  // The tool's parse of the file on one thread: records, then rows.
  const double parse = seconds([&] {
    kzrv_cli::Source source = kzrv_cli::Source::file(file);
    kzrv_cli::RecordScanner scanner(source);
    const kzrv_cli::Header header = kzrv_cli::read_header(scanner, {}, false);
    std::string text, error;
    double values[14];
    kzrv_cli::RecordSpan span;
    while (true) {
      text.clear();
      if (!scanner.next(text, span, header.columns())) break;
      kzrv_cli::parse_row(header, text, span, values, nullptr, error);
    }
  });
  // Its formatting of the results on one thread.
  const kzrv_cli::ColumnTable table = kzrv_cli::solve_columns(false, false);
  const kzrv_cli::RowFormat format(kzrv_cli::Format::csv, kzrv_cli::column_names({}, table));
  const double write = seconds([&] {
    std::string bytes;
    std::vector<std::uint32_t> ends;
    for (std::int64_t j = 0; j < n; ++j) {
      if (j % 256 == 0) bytes.clear(), ends.clear();
      kzrv_cli::RowOut out(format, bytes, ends);
      kzrv_cli::write_fields(out, table.fields,
                             kzrv_cli::FieldSource{j + 1, 0, 0, &results[KZRV_VALUES_WIDTH * j], &info[4 * j], nullptr});
      out.end_row();
    }
  });
  const Turns all = in_turns(7, [&] { batch(0); }, [&] { run_kzrv(kzrv, file, "0"); });
  const Turns one = in_turns(3, [&] { batch(1); }, [&] { run_kzrv(kzrv, file, "1"); });
  std::printf("%-36s %8s %8s\n", "", "wall s", "CPU s");
  std::printf("%-36s %8.3f %8.3f\n", "kzrv_solve, every core", all.a, all.cpu_a);
  std::printf("%-36s %8.3f %8.3f\n", "kzrv_solve, one thread", one.a, one.cpu_a);
  std::printf("%-36s %8.3f\n", "parse alone, one thread", parse);
  std::printf("%-36s %8.3f\n", "format alone, one thread", write);
  std::printf("%-36s %8.3f %8.3f  %5.2f x the batch (goal 1.5)\n", "kzrv solve --threads 0", all.b, all.cpu_b,
              all.b / all.a);
  std::printf("%-36s %8.3f %8.3f  %5.2f x batch + parse + format (goal 1.2)\n", "kzrv solve --threads 1", one.b,
              one.cpu_b, one.b / (one.a + parse + write));
  std::remove(file.c_str());
  return 0;
}
