// A tiny program on the real POSIX consoles, for the end-to-end tests: it
// writes into the screen model (or the byte stream) directly and reports each
// key it reads, so a test in a terminal emulator can watch the view, the keys,
// the break key and the terminal's settings.
//
//   console_probe pc      integer programs' console: "probe ready", then one
//                         line "k CODE,SECOND [CHAR]" per key; 'q' ends (0),
//                         'f' writes 30 numbered lines, break ends (255),
//                         end of input ends (3)
//   console_probe stream  the same console with 256000 bytes 0..255 written
//                         first (run it with standard output not a terminal)
//   console_probe std     series programs' console: clear, "ready> ", one key
//                         wait, "key CODE,SECOND" or "ended", status 0
//   console_probe long    integer programs' console: 2,000,000 letters, each a
//                         statement of its own, then status 0
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/posix.hpp"

using namespace platform;

namespace {

// A minimal screen writer: characters, CR LF, wrap and scroll.
void put(PcConsole& con, const std::string& text) {
  TextScreen* s = con.sinks().screen;
  if (!s) {
    con.stream_write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return;
  }
  for (char c : text) {
    if (c == '\r') {
      s->cursor_x = 0;
    } else if (c == '\n') {
      if (s->cursor_y == TextScreen::lines - 1)
        s->scroll_up(0x07);
      else
        ++s->cursor_y;
    } else {
      s->at(s->cursor_x, s->cursor_y) = Cell{static_cast<std::uint8_t>(c), 0x07};
      if (++s->cursor_x == TextScreen::columns) put(con, "\r\n");
    }
  }
  con.output_done();
}

int run_pc(bool stream_first) {
  auto con = open_posix_pc_console("console_probe");
  if (stream_first) {
    std::uint8_t bytes[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    for (int k = 0; k < 1000; ++k) con->stream_write(bytes, sizeof bytes);
  }
  if (TextScreen* s = con->sinks().screen) s->clear(0x07);
  put(*con, "probe ready\r\n");
  while (true) {
    Key key;
    KeyRead r = con->read_key(key);
    if (r == KeyRead::brk) {
      put(*con, "^C\r\n");
      con->exit(255);
    }
    if (r == KeyRead::ended) {
      put(*con, "ended\r\n");
      con->exit(3);
    }
    char line[64];
    std::snprintf(line, sizeof line, "k %u,%u [", key.code, key.second);
    std::string text = line;
    text += key.code >= 32 ? static_cast<char>(key.code) : ' ';
    text += "]\r\n";
    put(*con, text);
    if (key.code == 'q') con->exit(0);
    if (key.code == 'f')
      for (int i = 1; i <= 30; ++i) put(*con, "row " + std::to_string(i) + "\r\n");
  }
}

int run_long() {
  auto con = open_posix_pc_console("console_probe");
  if (TextScreen* s = con->sinks().screen) s->clear(0x07);
  for (int i = 0; i < 2000000; ++i) put(*con, std::string(1, static_cast<char>('a' + i % 26)));
  con->exit(0);
  return 0;  // not reached
}

int run_std() {
  auto con = open_posix_std_console("console_probe");
  con->clear_screen();
  con->write_output("ready> ");
  Key key;
  if (con->wait_key(key) == KeyRead::ended) {
    con->write_output("ended");
  } else {
    char line[32];
    std::snprintf(line, sizeof line, "key %u,%u", key.code, key.second);
    con->write_output(line);
  }
  con->exit(0);
  return 0;  // not reached: exit() ends the program
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "pc") return run_pc(false);
  if (mode == "stream") return run_pc(true);
  if (mode == "std") return run_std();
  if (mode == "long") return run_long();
  std::fprintf(stderr, "usage: console_probe pc|stream|std|long\n");
  return 2;
}
