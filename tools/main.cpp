// kzrv: solves parameter sets of the two-party belief model from the
// command line; a host of libkzrv like any other, using only kzrv.h.
//
// Exit status: 0 done; 1 an input, output or data error ended the run (the
// message says where, and how much output was written); 2 the command line
// is wrong; 3 done, but bad rows were skipped (--on-error skip).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "commands/commands.hpp"
#include "options.hpp"
#include "output/sink.hpp"
#include "text.hpp"

namespace {

using namespace kzrv_cli;

// A closed standard descriptor would be taken by the next file opened, and
// the output would go into it.  Each is held by /dev/null opened the wrong
// way round instead, so reading or writing it still fails (EBADF).
void hold_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
}

int run(int argc, char** argv) {
  const std::optional<Options> options = parse_command_line(argc, argv);
  if (!options) return 0;
  switch (options->command) {
    case Command::solve: return run_solve(*options);
    case Command::equilibria: return run_equilibria(*options);
    case Command::check: return run_check(*options);
    case Command::residual: return run_residual(*options);
    case Command::branches: return run_branches(*options);
    case Command::map: return run_map(*options);
  }
  return exit_failure;
}

}  // namespace

int main(int argc, char** argv) {
  hold_closed_standard_descriptors();
  ignore_file_size_signal();
  try {
    return run(argc, argv);
  } catch (const Failure& f) {
    note_to_stderr("kzrv: " + f.message + "\n");
    return f.status;
  } catch (const std::bad_alloc&) {
    note_to_stderr("kzrv: out of memory\n");
  } catch (const std::exception& e) {
    note_to_stderr(std::string("kzrv: ") + escaped(e.what()) + "\n");
  }
  return exit_failure;
}
