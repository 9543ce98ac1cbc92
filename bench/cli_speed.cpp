// kzrv solve against libkzrv's batch on the same sets, in one run:
//   kzrv_bench_cli [--rounds R] [--one-thread R1] [--before KZRV0] [--select RULE] [--keep] KZRV [N] [DIR]
// writes N (10^6) seeded valid sets as CSV into DIR (/tmp), then runs R (7)
// rounds, each timing kzrv_solve (refined, lowest: the tool's defaults) on
// all the sets at once with every core,
// `KZRV solve FILE --threads 0` with the output to /dev/null, the same
// reading the file from a pipe, and `KZRV0 solve FILE --threads 0` (an older
// build, when given), in an order that turns from round to round.  A round's
// ratio is a kzrv's wall time over the batch's in that round, so that the
// load of a shared machine falls on both alike; the table gives each one's
// median wall and CPU seconds and the median, lowest and highest ratio over
// the rounds.  Then the same on one thread (fewer rounds), against the
// batch on one thread plus the tool's reading and parsing of the file and
// its formatting of the results, timed alone, in R1 rounds (R / 2; 0: not
// at all).  --select solves by RULE (lowest, highest or bracket; the tool's
// default, lowest, when not given) in the batch and the tool alike.  --keep
// leaves the file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "input/reader.hpp"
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

struct Time {
  double wall, cpu;
};

Time once(const std::function<void()>& f) {
  const double c0 = cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return {wall, cpu_seconds() - c0};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// `kzrv solve FILE --threads T`, or with `-` for FILE and standard input a
// pipe that `text` is written into; output and messages to /dev/null.
std::string g_select;  // the rule given with --select, passed on to the tool

void run_kzrv(const std::string& kzrv, const std::string& file, const char* threads, const std::string* text) {
  int pipe_fds[2] = {-1, -1};
  if (text != nullptr && ::pipe(pipe_fds) != 0) std::exit(2);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (text != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  }
  std::vector<std::string> args{kzrv, "solve", text ? "-" : file, "--threads", threads};
  if (!g_select.empty()) args.insert(args.end(), {"--select", g_select});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, kzrv.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::exit(2);
  posix_spawn_file_actions_destroy(&actions);
  if (text != nullptr) {
    ::close(pipe_fds[0]);
    std::size_t done = 0;
    while (done < text->size()) {
      const ssize_t put = ::write(pipe_fds[1], text->data() + done, text->size() - done);
      if (put <= 0) std::exit(3);
      done += static_cast<std::size_t>(put);
    }
    ::close(pipe_fds[1]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(3);
}

// Runs of several contenders in rounds; contender 0 is the reference.
struct Contender {
  std::string name;
  std::function<void()> run;
  std::vector<double> walls, cpus;
};

void rounds(int n, std::vector<Contender>& cs, const char* against) {
  for (int round = 0; round < n; ++round)
    for (std::size_t k = 0; k < cs.size(); ++k) {
      Contender& c = cs[(k + static_cast<std::size_t>(round)) % cs.size()];
      const Time t = once(c.run);
      c.walls.push_back(t.wall);
      c.cpus.push_back(t.cpu);
    }
  std::printf("%-40s %8s %8s %s\n", "", "wall s", "CPU s", "ratio: median (lowest, highest)");
  for (std::size_t k = 0; k < cs.size(); ++k) {
    const Contender& c = cs[k];
    std::printf("%-40s %8.3f %8.3f", c.name.c_str(), median(c.walls), median(c.cpus));
    if (k > 0) {
      std::vector<double> r;
      for (std::size_t i = 0; i < c.walls.size(); ++i) r.push_back(c.walls[i] / cs[0].walls[i]);
      std::printf("  %5.2f x (%4.2f, %4.2f) %s", median(r), *std::min_element(r.begin(), r.end()),
                  *std::max_element(r.begin(), r.end()), against);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  int n_rounds = 7, one_rounds = -1;
  bool keep = false;
  std::string before;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) {
      n_rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--one-thread" && i + 1 < argc) {
      one_rounds = std::max(0, std::atoi(argv[++i]));
    } else if (a == "--before" && i + 1 < argc) {
      before = argv[++i];
    } else if (a == "--select" && i + 1 < argc) {
      g_select = argv[++i];
    } else if (a == "--keep") {
      keep = true;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty()) {
    std::fprintf(stderr, "usage: kzrv_bench_cli [--rounds R] [--one-thread R1] [--before KZRV0] [--select RULE] [--keep] KZRV [N] [DIR]\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  const std::string kzrv = positional[0];
  const std::int64_t n = positional.size() > 1 ? std::atoll(positional[1].c_str()) : 1000000;
  const std::string file = (positional.size() > 2 ? positional[2] : std::string("/tmp")) + "/kzrv_cli_bench.csv";
  const std::vector<double> sets = kzrv::sets::random_valid_sets(static_cast<std::size_t>(n), 1);
  std::string text;
  for (int q = 0; q < 14; ++q) text += fmt::format("{}{}", q ? "," : "", kzrv_quantity_name(q));
  text += '\n';
  for (std::int64_t j = 0; j < n; ++j)
    for (int q = 0; q < 14; ++q) text += fmt::format("{}{}", sets[14 * j + q], q == 13 ? "\n" : ",");
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) return 2;
  }
  std::printf("%lld sets, %zu bytes of CSV in %s, %d threads, load average %s", static_cast<long long>(n),
              text.size(), file.c_str(), kzrv_thread_count(0), [] {
                static char load[64] = "?\n";
                if (FILE* f = std::fopen("/proc/loadavg", "r")) {
                  if (!std::fgets(load, sizeof load, f)) std::strcpy(load, "?\n");
                  std::fclose(f);
                }
                return load;
              }());

  std::vector<double> results(KZRV_VALUES_WIDTH * n);
  std::vector<std::int32_t> info(KZRV_INFO_WIDTH * n);
  // The tool's default solve, named: refined, lowest (or the rule given).
  kzrv_options o;
  kzrv_default_options(&o);
  o.method = KZRV_METHOD_REFINED;
  o.select = KZRV_SELECT_LOWEST;
  if (!g_select.empty()) {
    o.select = -1;
    for (std::int32_t r : {KZRV_SELECT_LOWEST, KZRV_SELECT_HIGHEST, KZRV_SELECT_BRACKET})
      if (g_select == kzrv_selection_name(r)) o.select = r;
    if (o.select < 0) {
      std::fprintf(stderr, "kzrv_bench_cli: --select must be lowest, highest or bracket\n");
      return 2;
    }
  }
  const auto batch = [&](std::int32_t threads) {
    o.threads = threads;
    kzrv_solve(n, sets.data(), nullptr, &o, results.data(), info.data(), nullptr);
  };

  // The tool's reading and parsing of the file on one thread, block by block.
  const auto parse = [&] {
    kzrv_cli::Source source = kzrv_cli::Source::file(file);
    kzrv_cli::RecordScanner scanner(source);
    const kzrv_cli::Header header = kzrv_cli::read_header(scanner, {}, false);
    kzrv_cli::Block block;
    std::string error;
    double values[14];
    std::int64_t row = 1;
    do {
      kzrv_cli::read_block(scanner, header, block, row, 4096, true);
      for (std::size_t i = 0; i < block.size(); ++i)
        kzrv_cli::parse_row(header, block.text, block.records[i], values, nullptr, error);
      row += static_cast<std::int64_t>(block.size());
    } while (!block.end);
  };
  // Its formatting of the results on one thread.
  const kzrv_cli::ColumnTable table = kzrv_cli::solve_columns(false, false);
  const kzrv_cli::RowFormat format(kzrv_cli::Format::csv, kzrv_cli::column_names({}, table));
  const auto write = [&] {
    std::string bytes;
    std::vector<std::uint32_t> ends;
    for (std::int64_t j = 0; j < n; ++j) {
      if (j % 256 == 0) bytes.clear(), ends.clear();
      kzrv_cli::RowOut out(format, bytes, ends);
      kzrv_cli::write_fields(out, table.fields,
                             kzrv_cli::FieldSource{j + 1, 0, 0, &results[KZRV_VALUES_WIDTH * j],
                                                   &info[KZRV_INFO_WIDTH * j], nullptr});
      out.end_row();
    }
  };

  std::printf("\nEvery core, %d rounds:\n", n_rounds);
  std::vector<Contender> all{{"kzrv_solve", [&] { batch(0); }, {}, {}},
                             {"kzrv solve FILE", [&] { run_kzrv(kzrv, file, "0", nullptr); }, {}, {}},
                             {"kzrv solve - (a pipe)", [&] { run_kzrv(kzrv, file, "0", &text); }, {}, {}}};
  if (!before.empty())
    all.push_back({"before: kzrv solve FILE", [&] { run_kzrv(before, file, "0", nullptr); }, {}, {}});
  rounds(n_rounds, all, "the batch (goal 1.3)");

  if (one_rounds < 0) one_rounds = std::max(1, n_rounds / 2);
  if (one_rounds == 0) {
    if (!keep) std::remove(file.c_str());
    return 0;
  }
  std::printf("\nOne thread, %d rounds:\n", one_rounds);
  std::vector<Contender> one{{"kzrv_solve + parse + format", [&] { batch(1), parse(), write(); }, {}, {}},
                             {"kzrv_solve", [&] { batch(1); }, {}, {}},
                             {"parse alone", parse, {}, {}},
                             {"format alone", write, {}, {}},
                             {"kzrv solve FILE --threads 1", [&] { run_kzrv(kzrv, file, "1", nullptr); }, {}, {}}};
  if (!before.empty())
    one.push_back({"before: kzrv solve FILE --threads 1", [&] { run_kzrv(before, file, "1", nullptr); }, {}, {}});
  rounds(one_rounds, one, "the first line");
  if (!keep) std::remove(file.c_str());
  return 0;
}
