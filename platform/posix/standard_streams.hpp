// The process's standard streams as both POSIX consoles take them: what they
// were at start, what a failed write to standard output means, and how a
// message goes on standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// Standard output, written through terminal::write_output (terminal.hpp).
struct StandardOutput {
  // Of the first write that failed (EBADF when standard output was closed at
  // start): later output is dropped, and the console's end reports it.
  int error = 0;
  // A program started so (by a parent that wants write errors instead) takes
  // a reader that has gone as a write error, and ends at once.
  bool sigpipe_ignored_at_start = false;

  // Notes a closed standard output and an ignored SIGPIPE, then opens the
  // closed standard descriptors (open_standard_descriptors). Called
  // first, before anything is opened and before the console's handlers change
  // SIGPIPE.
  void open();

  // Writes all of `bytes` unless an earlier write failed; true when they were
  // written. The reader of a pipe gone, nobody will ever read the rest: the
  // program ends as a member of a pipeline does, by SIGPIPE after the
  // terminal's restore, unless SIGPIPE was ignored at start (then `error` is
  // EPIPE, and the console ends the program with the write error).
  bool write(const char* bytes, std::size_t count);

  // Where the next byte lands when standard output is a regular file: its
  // offset, or its end when it is appended to; -1 when it is none.
  std::int64_t file_offset() const;

 private:
  // At the first large write, a pipe is made wider, once: only a program
  // that writes in bulk asks the kernel for the room.
  static constexpr std::size_t bulk_write = 32768;
  static constexpr int wide_pipe = 1 << 20;
  bool pipe_looked_at = false;
  void widen_pipe();
};

// Writes `line` and a line end on standard error. When standard error is a
// terminal whose cursor stands after text (`after_text`), the line starts on
// a line of its own, not glued to a prompt.
void write_standard_error_line(std::string_view line, bool after_text);

// A descriptor for writing on the terminal of standard input, or -1: where a
// console shows the user its output when standard output is redirected.
int open_input_terminal();

}  // namespace platform
