// startri ported plainly, the yardstick for its whole-process time into a
// pipe: the same bytes (the prompt, the echo of the typed line, the rows with
// CR LF, the echo of the final line), written with putchar_unlocked into
// stdout as the C library buffers it for a pipe, or (built with
// PLAIN_BUFFER) into a buffer of that size, as a developer who knows the
// output is large would set it. No screen, no break key, no checks beyond
// what a plain port would make.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads one line and echoes it as the console would, CR LF after it.
bool echo_line(char* line, int size) {
  if (std::fgets(line, size, stdin) == nullptr) return false;
  line[std::strcspn(line, "\r\n")] = '\0';
  std::fputs(line, stdout);
  std::fputs("\r\n", stdout);
  return true;
}

}  // namespace

int main() {
#ifdef PLAIN_BUFFER
  static char buffer[PLAIN_BUFFER];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
#endif
  char line[128];
  std::fputs("Podaj wysokosc trojkata: ", stdout);
  if (!echo_line(line, sizeof line)) return 0;
  const long wysokosc = std::strtol(line, nullptr, 10);
  for (long wiersz = 1; wiersz <= wysokosc; ++wiersz) {
    for (long i = 0; i < wysokosc - wiersz; ++i) putchar_unlocked(' ');
    for (long i = 0; i < 2 * wiersz - 1; ++i) putchar_unlocked('*');
    putchar_unlocked('\r');
    putchar_unlocked('\n');
  }
  echo_line(line, sizeof line);
  return 0;
}
