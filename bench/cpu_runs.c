/* CPU time (user and system) of a command's runs, side by side with a
   yardstick's: the two run in turn, RUNS times each, every run started with
   posix_spawn and reaped with wait4, so that what is counted is the
   program's own (no shell's fork copying itself, no coarser clock than the
   kernel's). Prints the ratio of the two medians: a run slowed by another
   process on a busy machine moves neither, and a slow spell falls on both.

     cpu_runs [-o FILE] RUNS  INPUT pipe|file PROGRAM [ARGUMENTS...]  --vs  INPUT pipe|file YARDSTICK [ARGUMENTS...]

   Standard input is INPUT's bytes, through a pipe (written whole before the
   program starts, as `printf ... | program` would) or the file itself;
   standard output goes to /dev/null, or with -o to FILE, made afresh for
   every run (the last run's removed first, so that no run pays for
   truncating another's), and standard error to /dev/null. A measurement,
   not a test. */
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

struct command {
  const char* input_path;
  int piped;
  char input[4096];
  size_t length;
  char** argv;
  long long* times;
};

static void fail(const char* what) {
  perror(what);
  exit(2);
}

static int by_value(const void* a, const void* b) {
  const long long x = *(const long long*)a, y = *(const long long*)b;
  return (x > y) - (x < y);
}

/* INPUT pipe|file PROGRAM [ARGUMENTS...], up to "--vs" or the end. */
static void parse(struct command* c, char** args, long runs) {
  c->input_path = args[0];
  c->piped = strcmp(args[1], "pipe") == 0;
  c->argv = args + 2;
  if (c->piped) {
    const int fd = open(c->input_path, O_RDONLY);
    ssize_t n;
    if (fd < 0 || (n = read(fd, c->input, sizeof c->input)) < 0) fail(c->input_path);
    c->length = (size_t)n;
    close(fd);
  }
  if ((c->times = malloc(sizeof *c->times * (size_t)runs)) == NULL) fail("malloc");
}

/* Standard output of a run: /dev/null, or a new FILE. */
static int open_output(const char* output, int null_fd) {
  if (output == NULL) return null_fd;
  if (unlink(output) != 0 && errno != ENOENT) fail(output);
  const int fd = open(output, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) fail(output);
  return fd;
}

static long long run(const struct command* c, const char* output, int null_fd) {
  int in_fd, pipe_fds[2];
  if (c->piped) {
    if (pipe(pipe_fds) != 0) fail("pipe");
    if (write(pipe_fds[1], c->input, c->length) != (ssize_t)c->length) fail("write");
    close(pipe_fds[1]);
    in_fd = pipe_fds[0];
  } else if ((in_fd = open(c->input_path, O_RDONLY)) < 0) {
    fail(c->input_path);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  const int out_fd = open_output(output, null_fd);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, null_fd, 2);
  pid_t pid;
  const int error = posix_spawn(&pid, c->argv[0], &actions, NULL, c->argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in_fd);
  if (out_fd != null_fd) close(out_fd);
  if (error != 0) {
    errno = error;
    fail(c->argv[0]);
  }
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) fail("wait4");
  return (long long)usage.ru_utime.tv_sec * 1000000 + usage.ru_utime.tv_usec +
         (long long)usage.ru_stime.tv_sec * 1000000 + usage.ru_stime.tv_usec;
}

static double median(long long* times, long runs) {
  qsort(times, (size_t)runs, sizeof *times, by_value);
  return runs % 2 ? (double)times[runs / 2] : (times[runs / 2 - 1] + times[runs / 2]) / 2.0;
}

int main(int argc, char** argv) {
  const char* output = NULL;
  if (argc > 2 && strcmp(argv[1], "-o") == 0) {
    output = argv[2];
    argc -= 2;
    argv += 2;
  }
  int vs = 0;
  for (int i = 1; i < argc; ++i)
    if (strcmp(argv[i], "--vs") == 0) vs = i;
  const long runs = argc > 1 ? atol(argv[1]) : 0;
  if (runs < 1 || vs < 5 || argc - vs < 4) {
    fputs("usage: cpu_runs [-o FILE] RUNS INPUT pipe|file PROGRAM [ARGUMENTS...] --vs INPUT pipe|file YARDSTICK [ARGUMENTS...]\n",
          stderr);
    return 2;
  }
  argv[vs] = NULL; /* ends the program's arguments */
  struct command program, yardstick;
  parse(&program, argv + 2, runs);
  parse(&yardstick, argv + vs + 1, runs);
  const int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd < 0) fail("/dev/null");
  for (long i = 0; i < runs; ++i) {
    program.times[i] = run(&program, output, null_fd);
    yardstick.times[i] = run(&yardstick, output, null_fd);
  }
  if (output != NULL) unlink(output);
  const double y = median(yardstick.times, runs);
  printf("%.4f\n", y > 0 ? median(program.times, runs) / y : 0.0);
  return 0;
}
