/* The CPU time (user and system, in microseconds) of a command's run: the
   median of RUNS runs, each started with posix_spawn and reaped with wait4, so
   that what is counted is the program's own (no shell's fork copying itself,
   no coarser clock than the kernel's) and a run slowed by another process on
   a busy machine does not move the figure.

     cpu_runs RUNS INPUT pipe|file PROGRAM [ARGUMENTS...]

   Standard input is INPUT's bytes, through a pipe (written whole before the
   program starts, as `printf ... | program` would) or the file itself;
   standard output and error go to /dev/null. A measurement, not a test. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static int by_value(const void* a, const void* b) {
  const long long x = *(const long long*)a, y = *(const long long*)b;
  return (x > y) - (x < y);
}

static void fail(const char* what) {
  perror(what);
  exit(2);
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fputs("usage: cpu_runs RUNS INPUT pipe|file PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  const long runs = atol(argv[1]);
  const int piped = strcmp(argv[3], "pipe") == 0;
  char input[4096];
  ssize_t length = 0;
  if (piped) {
    const int fd = open(argv[2], O_RDONLY);
    if (fd < 0 || (length = read(fd, input, sizeof input)) < 0) fail(argv[2]);
    close(fd);
  }
  const int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd < 0) fail("/dev/null");
  if (runs < 1) return 2;
  long long* times = malloc(sizeof *times * (size_t)runs);
  if (times == NULL) fail("malloc");
  for (long i = 0; i < runs; ++i) {
    int in_fd, pipe_fds[2] = {-1, -1};
    if (piped) {
      if (pipe(pipe_fds) != 0) fail("pipe");
      if (write(pipe_fds[1], input, (size_t)length) != length) fail("write");
      close(pipe_fds[1]);
      in_fd = pipe_fds[0];
    } else if ((in_fd = open(argv[2], O_RDONLY)) < 0) {
      fail(argv[2]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
    posix_spawn_file_actions_adddup2(&actions, null_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, null_fd, 2);
    pid_t pid;
    const int error = posix_spawn(&pid, argv[4], &actions, NULL, argv + 4, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in_fd);
    if (error != 0) {
      errno = error;
      fail(argv[4]);
    }
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) fail("wait4");
    times[i] = (long long)usage.ru_utime.tv_sec * 1000000 + usage.ru_utime.tv_usec +
                (long long)usage.ru_stime.tv_sec * 1000000 + usage.ru_stime.tv_usec;
  }
  qsort(times, (size_t)runs, sizeof *times, by_value);
  printf("%lld\n", runs % 2 ? times[runs / 2] : (times[runs / 2 - 1] + times[runs / 2]) / 2);
  return 0;
}
