/* peak_rss REPORT COMMAND [ARG...]: runs COMMAND (standard streams passed
 * through), then writes its peak resident set size in KiB, from wait4's
 * rusage, to REPORT and exits with its status.
 *
 * Linux carries the parent's high-water mark into a forked child through
 * exec, so a child of a large test interpreter reports at least the
 * interpreter's size; forked from this small program it reports its own. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: peak_rss REPORT COMMAND [ARG...]\n");
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  FILE *report = fopen(argv[1], "w");
  if (!report) return 2;
  fprintf(report, "%ld\n", usage.ru_maxrss);
  if (fclose(report) != 0) return 2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
