// Runs a program on a console of its own and plays a script of keys to it,
// writing the screens it shows: the Windows side of the console screen tests
// (console_screens.sh plays the same script to the native program in tmux).
//
//   console_driver PROGRAM.exe SCRIPT
//
// The script, one command a line:
//   text WORDS      types the text (UTF-8), a key event per character
//   key NAME        a named key as tmux names it (Enter, Up, NPage, F5, BSpace,
//                   Escape, ...), with C-, M- or S- before it for Ctrl, Alt, Shift
//   break           Ctrl-C
//   wait TEXT       until some line of the window shows TEXT
//   screen          the window's lines, trailing blanks removed, the cursor,
//                   and whether every cell has the console's own colours
//   end             until the program ends; its status, and whether the
//                   console's modes are as they were before it
//   size CxL        (read by console_screens.sh, which sets SIZE)
//   output pipe     (read before the start) standard output a pipe, not the
//                   console; at `end`, what came through it, every byte
//                   that is no printable ASCII nor a line feed as \xHH
// The console's window is 80 columns by 25 lines unless SIZE=COLSxLINES is set.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

HANDLE in = nullptr, out = nullptr;
int columns = 80, lines = 25;
WORD own_attr = 0x07;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "console_driver: %s (error %lu)\n", why.c_str(), GetLastError());
  std::exit(2);
}

std::wstring widen(const std::string& s) {
  std::wstring w(s.size() + 1, L'\0');
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), static_cast<int>(w.size()));
  w.resize(static_cast<std::size_t>(n));
  return w;
}

std::string narrow(const std::wstring& w) {
  std::string s(w.size() * 4 + 1, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(),
                                    static_cast<int>(s.size()), nullptr, nullptr);
  s.resize(static_cast<std::size_t>(n));
  return s;
}

void send(WORD vk, wchar_t ch, DWORD state) {
  INPUT_RECORD r[2] = {};
  for (int i = 0; i < 2; ++i) {
    r[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& k = r[i].Event.KeyEvent;
    k.bKeyDown = i == 0;
    k.wRepeatCount = 1;
    k.wVirtualKeyCode = vk;
    k.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    k.uChar.UnicodeChar = ch;
    k.dwControlKeyState = state;
  }
  DWORD written = 0;
  if (!WriteConsoleInputW(in, r, 2, &written)) fail("WriteConsoleInputW");
}

void type(const std::wstring& text) {
  for (wchar_t c : text) {
    WORD vk = 0;
    DWORD state = 0;
    if (c >= L'a' && c <= L'z') vk = static_cast<WORD>(c - L'a' + 'A');
    if (c >= L'A' && c <= L'Z') {
      vk = static_cast<WORD>(c);
      state = SHIFT_PRESSED;
    }
    if (c >= L'0' && c <= L'9') vk = static_cast<WORD>(c);
    if (c == L' ') vk = VK_SPACE;
    send(vk, c, state);
  }
}

void key(std::string name) {
  DWORD state = 0;
  while (name.size() > 2 && name[1] == '-') {
    if (name[0] == 'C') state |= LEFT_CTRL_PRESSED;
    if (name[0] == 'M') state |= LEFT_ALT_PRESSED;
    if (name[0] == 'S') state |= SHIFT_PRESSED;
    name.erase(0, 2);
  }
  static const std::map<std::string, WORD> enhanced = {
      {"Up", VK_UP},   {"Down", VK_DOWN},   {"Left", VK_LEFT},  {"Right", VK_RIGHT}, {"Home", VK_HOME},
      {"End", VK_END}, {"PPage", VK_PRIOR}, {"NPage", VK_NEXT}, {"IC", VK_INSERT},   {"DC", VK_DELETE}};
  if (auto k = enhanced.find(name); k != enhanced.end()) return send(k->second, 0, state | ENHANCED_KEY);
  if (name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1])))
    return send(static_cast<WORD>(VK_F1 + std::atoi(name.c_str() + 1) - 1), 0, state);
  if (name == "Enter") return send(VK_RETURN, L'\r', state);
  if (name == "Escape") return send(VK_ESCAPE, 0x1B, state);
  if (name == "BSpace") return send(VK_BACK, 8, state);
  if (name == "Tab") return send(VK_TAB, L'\t', state);
  if (name == "Space") return send(VK_SPACE, L' ', state);
  if (name.size() == 1 && (state & LEFT_CTRL_PRESSED) && std::isalpha(static_cast<unsigned char>(name[0]))) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return send(static_cast<WORD>(upper), static_cast<wchar_t>(upper - 'A' + 1), state);
  }
  if (name.size() == 1) {
    const char c = name[0];
    const WORD vk = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<WORD>(std::toupper(c)) : 0;
    return send(vk, static_cast<wchar_t>(c), state);
  }
  fail("unknown key " + name);
}

struct Screen {
  std::vector<std::string> rows;
  int cursor_x = 0, cursor_y = 0;
  bool own_colours = true;
  bool operator==(const Screen&) const = default;
};

Screen read_screen() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) fail("GetConsoleScreenBufferInfo");
  const SMALL_RECT w = info.srWindow;
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns * lines));
  SMALL_RECT from{0, w.Top, static_cast<SHORT>(columns - 1), static_cast<SHORT>(w.Top + lines - 1)};
  if (!ReadConsoleOutputW(out, cells.data(), COORD{static_cast<SHORT>(columns), static_cast<SHORT>(lines)}, COORD{0, 0},
                          &from))
    fail("ReadConsoleOutputW");
  Screen s;
  for (int y = 0; y < lines; ++y) {
    std::wstring row;
    for (int x = 0; x < columns; ++x) {
      const CHAR_INFO& c = cells[static_cast<std::size_t>(y * columns + x)];
      row += c.Char.UnicodeChar == 0 ? L' ' : c.Char.UnicodeChar;
      if (c.Attributes != own_attr) s.own_colours = false;
    }
    row.erase(row.find_last_not_of(L' ') + 1);
    s.rows.push_back(narrow(row));
  }
  s.cursor_x = info.dwCursorPosition.X;
  s.cursor_y = info.dwCursorPosition.Y - w.Top;
  return s;
}

// The screen once it has stopped changing for a while.
Screen settled_screen() {
  Screen last = read_screen();
  auto since = std::chrono::steady_clock::now();
  const auto give_up = since + 20s;
  while (std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(50ms);
    Screen now = read_screen();
    if (!(now == last)) {
      last = now;
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= 600ms) {
      break;
    }
  }
  return last;
}

bool shows(const std::string& text) {
  for (const std::string& row : read_screen().rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: console_driver PROGRAM.exe SCRIPT\n");
    return 2;
  }
  static_cast<void>(_setmode(1, _O_BINARY));  // the screens as the native side writes them, LF only
  if (const char* size = std::getenv("SIZE")) std::sscanf(size, "%dx%d", &columns, &lines);
  std::ifstream script(argv[2]);
  if (!script) fail(std::string("cannot read ") + argv[2]);

  FreeConsole();
  if (!AllocConsole()) fail("AllocConsole");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // The window exactly the size asked for, the buffer as tall as usual. A
  // console wine has only begun to make can refuse its new output handle
  // (error 6) for a moment: asked again, on a handle opened anew, a few
  // times; a console that keeps refusing (seen on a loaded machine) is
  // given up for a new one, twice, before that counts as a failure.
  for (int console = 1;; ++console) {
    in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     OPEN_EXISTING, 0, nullptr);
    bool ready = false;
    for (int attempt = 1; attempt <= 5 && !ready; ++attempt) {
      out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                        OPEN_EXISTING, 0, nullptr);
      if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) fail("opening the console");
      SMALL_RECT tiny{0, 0, 0, 0};
      SetConsoleWindowInfo(out, TRUE, &tiny);
      SetConsoleScreenBufferSize(out, COORD{static_cast<SHORT>(columns), 300});
      SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(lines - 1)};
      ready = SetConsoleWindowInfo(out, TRUE, &window) != 0;
      if (ready) break;
      if (GetLastError() != ERROR_INVALID_HANDLE) fail("SetConsoleWindowInfo");
      std::fprintf(stderr, "console_driver: the new console refused its output handle; asking again\n");
      CloseHandle(out);
      Sleep(200);
    }
    if (ready) break;
    if (console == 3) fail("SetConsoleWindowInfo");
    std::fprintf(stderr, "console_driver: the console keeps refusing; a new one\n");
    CloseHandle(in);
    FreeConsole();
    if (!AllocConsole()) fail("AllocConsole");
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(out, &info)) own_attr = info.wAttributes;

  DWORD start_in_mode = 0, start_out_mode = 0;
  GetConsoleMode(in, &start_in_mode);
  GetConsoleMode(out, &start_out_mode);

  // Standard output into a pipe, read as it comes on a thread of its own.
  bool output_pipe = false;
  for (std::string line; std::getline(script, line);) output_pipe = output_pipe || line == "output pipe";
  script.clear();
  script.seekg(0);
  HANDLE pipe_read = nullptr, pipe_write = nullptr;
  std::string piped;
  std::thread reader;
  if (output_pipe) {
    if (!CreatePipe(&pipe_read, &pipe_write, &inherit, 0)) fail("CreatePipe");
    SetHandleInformation(pipe_read, HANDLE_FLAG_INHERIT, 0);
    reader = std::thread([&] {
      char buffer[4096];
      DWORD got = 0;
      while (ReadFile(pipe_read, buffer, sizeof buffer, &got, nullptr) && got > 0) piped.append(buffer, got);
    });
  }

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = output_pipe ? pipe_write : out;
  si.hStdError = out;
  PROCESS_INFORMATION pi{};
  std::wstring command = L"\"" + widen(argv[1]) + L"\"";
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    fail("CreateProcessW");
  if (output_pipe) CloseHandle(pipe_write);  // the program's alone: its end ends the pipe
  // The break key is the program's; this driver lets it pass.
  SetConsoleCtrlHandler(nullptr, TRUE);

  std::string line;
  while (std::getline(script, line)) {
    const auto space = line.find(' ');
    const std::string command_word = line.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
    if (command_word == "text") {
      type(widen(arg));
    } else if (command_word == "key") {
      key(arg);
    } else if (command_word == "break") {
      if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) fail("GenerateConsoleCtrlEvent");
    } else if (command_word == "wait") {
      const auto give_up = std::chrono::steady_clock::now() + 30s;
      while (!shows(arg)) {
        if (std::chrono::steady_clock::now() > give_up) fail("the screen never showed: " + arg);
        std::this_thread::sleep_for(20ms);
      }
    } else if (command_word == "screen") {
      const Screen s = settled_screen();
      std::printf("--- screen\n");
      for (const std::string& row : s.rows) std::printf("%s\n", row.c_str());
      std::printf("cursor %d,%d\ncolours %s\n", s.cursor_x, s.cursor_y, s.own_colours ? "own" : "set");
    } else if (command_word == "end") {
      if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) fail("the program did not end");
      DWORD status = 0;
      GetExitCodeProcess(pi.hProcess, &status);
      std::printf("status %lu\n", status);
      DWORD in_mode = 0, out_mode = 0;
      GetConsoleMode(in, &in_mode);
      GetConsoleMode(out, &out_mode);
      std::printf("console %s\n", in_mode == start_in_mode && out_mode == start_out_mode ? "restored" : "left changed");
      if (output_pipe) {
        reader.join();
        std::printf("--- output\n");
        for (const char c : piped) {
          const auto b = static_cast<unsigned char>(c);
          if (b == '\n' || (b >= 0x20 && b < 0x7F))
            std::putchar(b);
          else
            std::printf("\\x%02X", b);
        }
        std::printf("\n");
      }
    } else if (!command_word.empty() && command_word[0] != '#' && command_word != "size" && line != "output pipe") {
      fail("unknown command: " + line);
    }
    std::fflush(stdout);
  }
  TerminateProcess(pi.hProcess, 1);
  if (reader.joinable()) reader.join();
  return 0;
}
