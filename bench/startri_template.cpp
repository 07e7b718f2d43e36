// startri's output made as a developer who knows its shape would make it:
// every row is a slice of one template (wysokosc - 1 blanks, then 2 *
// wysokosc - 1 stars), copied with CR LF into a 64 KiB buffer that is
// written when full. The yardstick for the byte stream's own cost: the same
// bytes as startri (the prompt, the echo of the typed line, the rows, the
// echo of the final line), no screen, no break key, no checks.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class Output {
 public:
  ~Output() { flush(); }
  void put(const char* bytes, std::size_t count) {
    while (count > 0) {
      if (used_ == sizeof buffer_) flush();
      const std::size_t n = std::min(count, sizeof buffer_ - used_);
      std::memcpy(buffer_ + used_, bytes, n);
      used_ += n;
      bytes += n;
      count -= n;
    }
  }
  void flush() {
    for (std::size_t done = 0; done < used_;) {
      const ssize_t n = ::write(1, buffer_ + done, used_ - done);
      if (n <= 0) std::exit(1);
      done += static_cast<std::size_t>(n);
    }
    used_ = 0;
  }

 private:
  char buffer_[65536];
  std::size_t used_ = 0;
};

// Reads one line and echoes it as the console would, CR LF after it.
bool echo_line(Output& out, char* line, int size) {
  if (std::fgets(line, size, stdin) == nullptr) return false;
  line[std::strcspn(line, "\r\n")] = '\0';
  out.put(line, std::strlen(line));
  out.put("\r\n", 2);
  return true;
}

}  // namespace

int main() {
  static Output out;
  char line[128];
  const char prompt[] = "Podaj wysokosc trojkata: ";
  out.put(prompt, sizeof prompt - 1);
  if (!echo_line(out, line, sizeof line)) return 0;
  const long wysokosc = std::strtol(line, nullptr, 10);
  if (wysokosc > 0) {
    std::string row(static_cast<std::size_t>(wysokosc - 1), ' ');
    row.append(static_cast<std::size_t>(2 * wysokosc - 1), '*');
    for (long wiersz = 1; wiersz <= wysokosc; ++wiersz) {
      // Row wiersz: its wysokosc - wiersz blanks and 2 * wiersz - 1 stars
      // begin at wiersz - 1.
      const auto start = static_cast<std::size_t>(wiersz - 1);
      const auto length = static_cast<std::size_t>(wysokosc + wiersz - 1);
      out.put(row.data() + start, length);
      out.put("\r\n", 2);
    }
  }
  echo_line(out, line, sizeof line);
  return 0;
}
