// Implementation of the end-to-end harness: fork/exec with pipes, and a tmux
// server of our own driven through its command line.
#include "tests/e2e/harness.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

std::vector<char*> c_argv(const std::vector<std::string>& args) {
  std::vector<char*> v;
  for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// A process may end between any two system calls here (a read then fails with
// ESRCH), so every failure means "gone", never an error.
std::string proc_file(long pid, std::string_view name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + std::string(name);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0) text.clear();
      break;
    }
  }
  close(fd);
  return text;
}

char process_state(long pid) {
  const std::string stat = proc_file(pid, "stat");
  const std::size_t close = stat.rfind(") ");
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

bool blocked_in_write(long pid) {
  return proc_file(pid, "syscall").rfind(std::to_string(SYS_write) + " ", 0) == 0 && process_state(pid) == 'S';
}

namespace {

// The state letter and the parent's pid of process `pid`, from /proc; {0, -1} if gone.
std::pair<char, long> state_and_parent(long pid) {
  const std::string stat = proc_file(pid, "stat");
  auto close = stat.rfind(')');  // the command name may hold blanks and parentheses
  if (close == std::string::npos) return {0, -1};
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  long ppid = -1;
  if (!(rest >> state >> ppid)) return {0, -1};
  return {state, ppid};
}

long parent_of(long pid) { return state_and_parent(pid).second; }

// Every process below `root`. Without a pid to go by, the only portable way:
// a scan of /proc, where processes come and go while it runs.
std::vector<long> descendants(long root) {
  std::vector<std::pair<long, long>> all;  // (pid, ppid)
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      char* end;
      long pid = std::strtol(e->d_name, &end, 10);
      if (*end != '\0' || pid <= 0) continue;
      long ppid = parent_of(pid);
      if (ppid >= 0) all.emplace_back(pid, ppid);
    }
    closedir(d);
  }
  std::vector<long> found{root};
  for (std::size_t i = 0; i < found.size(); ++i)
    for (auto [pid, ppid] : all)
      if (ppid == found[i]) found.push_back(pid);
  found.erase(found.begin());
  return found;
}

// A write into the program's input that cannot kill the test: a program that
// ends without reading all of it leaves a pipe with no reader, and the write
// then fails with EPIPE, its SIGPIPE held and taken back instead of delivered.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipe_signal, old;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
  const ssize_t n = write(fd, data, size);
  const int saved = errno;
  if (n < 0 && saved == EPIPE) {
    const timespec now{};
    sigtimedwait(&pipe_signal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return n;
}

}  // namespace

std::string program(std::string_view name) {
  if (name == "pisum") return E2E_PISUM;
  if (name == "harmsum") return E2E_HARMSUM;
  if (name == "notecombo") return E2E_NOTECOMBO;
  if (name == "startri") return E2E_STARTRI;
  throw std::invalid_argument("no such program: " + std::string(name));
}

std::string quote(std::string_view word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

Result run_piped(const std::string& path, std::string_view input, const std::vector<std::string>& args,
                 std::chrono::milliseconds timeout) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();  // no controlling terminal: the program must not find one
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    signal(SIGPIPE, SIG_DFL);
    auto v = c_argv(argv);
    execv(v[0], v.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  set_nonblocking(in[1]);
  set_nonblocking(out[0]);
  set_nonblocking(err[0]);
  Result r;
  std::size_t sent = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      kill(pid, SIGKILL);
      r.timed_out = true;
      break;
    }
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    if (poll(fds, in[1] >= 0 ? 3 : 2, std::min(ms, 100)) < 0 && errno != EINTR) break;
    char buf[65536];
    for (int k = 0; k < 2; ++k) {
      if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0)
        (k == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EAGAIN)
        (k == 0 ? out_open : err_open) = false;
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write_without_sigpipe(in[1], input.data() + sent, input.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
      if (n < 0 && errno != EAGAIN) sent = input.size();  // the program closed its input
      if (sent == input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int ws = 0;
  waitpid(pid, &ws, 0);
  if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  if (WIFSIGNALED(ws)) r.signal = WTERMSIG(ws);
  return r;
}

Result run_on_pty(const std::string& path, const PtyOptions& options) {
  Result r;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
  const std::string slave_name = ptsname(master);
  int in[2] = {-1, -1};
  if (options.piped_input && pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);  // the first terminal opened: the controlling one
    if (slave < 0) _exit(127);
    termios t{};
    tcgetattr(slave, &t);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &t);
    dup2(options.piped_input ? in[0] : slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    for (const std::string& v : options.env) {
      const std::size_t eq = v.find('=');
      if (eq == std::string::npos)
        unsetenv(v.c_str());
      else
        setenv(v.substr(0, eq).c_str(), v.c_str() + eq + 1, 1);
    }
    signal(SIGPIPE, SIG_DFL);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::size_t sent = 0;
  if (options.piped_input) {
    close(in[0]);
    set_nonblocking(in[1]);
    if (options.piped.empty()) {
      close(in[1]);
      in[1] = -1;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  std::size_t next = 0;
  while (true) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      r.timed_out = true;
      break;
    }
    if (in[1] >= 0) {
      const ssize_t n = write_without_sigpipe(in[1], options.piped.data() + sent, options.piped.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN) || sent == options.piped.size()) {  // all sent, or the program closed its input
        close(in[1]);
        in[1] = -1;
      }
    }
    if (next < options.typed.size()) {
      termios t{};
      if (!options.wait_for_raw || (tcgetattr(master, &t) == 0 && !(t.c_lflag & ICANON))) {
        const std::string& keys = options.typed[next++];
        if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
          throw std::runtime_error("typing failed");
      }
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO: the program and its terminal are gone
    r.out.append(buf, static_cast<std::size_t>(n));
  }
  if (in[1] >= 0) close(in[1]);
  close(master);
  int ws = 0;
  waitpid(pid, &ws, 0);
  if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  if (WIFSIGNALED(ws)) r.signal = WTERMSIG(ws);
  return r;
}

std::string run_command(const std::vector<std::string>& argv, int* status) {
  int out[2];
  if (pipe(out)) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    auto v = c_argv(argv);
    execvp(v[0], v.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int ws = 0;
  waitpid(pid, &ws, 0);
  if (status) *status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return text;
}

namespace {

// The pane's title the wrapper sets once the program has ended.
constexpr std::string_view ended = "e2e-program-ended";

// CAN first: it ends any escape sequence a program killed while writing one
// left unfinished, which would take the title's bytes in.
std::string set_title(std::string_view title) {
  return "printf '\\030\\033]2;%s\\033\\\\' " + std::string(title) + "; ";
}

}  // namespace

Tmux::Tmux(int columns, int lines, int history_limit)
    : columns_(columns), lines_(lines), history_limit_(history_limit) {
  char tmpl[] = "/tmp/e2e-tmux-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  socket_ = dir_ + "/socket";
}

Tmux::~Tmux() {
  tmux({"kill-server"});
  run_command({"rm", "-rf", dir_});
}

std::string Tmux::tmux(const std::vector<std::string>& args, int* status) {
  std::vector<std::string> argv{"tmux", "-u", "-f", "/dev/null", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, status);
}

void Tmux::start(const std::string& shell_command) {
  std::string cmd = "env -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=screen sh -c " + quote(shell_command);
  const std::string x = std::to_string(columns_), y = std::to_string(lines_);
  // One command list, which the server runs before it looks at the pane again:
  // a command that ends at once still finds the pane kept. A client-less
  // session keeps the size it was made with.
  // The history limit is taken by a pane when it is made, so it goes first.
  std::vector<std::string> args;
  if (history_limit_ > 0) args = {"set-option", "-g", "history-limit", std::to_string(history_limit_), ";"};
  args.insert(args.end(), {"new-session", "-d", "-x", x, "-y", y, cmd, ";", "set-option", "-g", "remain-on-exit", "on",
                           ";", "resize-window", "-x", x, "-y", y});
  int status = 0;
  tmux(args, &status);
  if (status != 0) throw std::runtime_error("tmux new-session failed");
}

std::string Tmux::program_command(const std::string& prog) {
  // The pid is that of the shell, which then becomes the program. One small
  // write: a reader finds the file empty or whole.
  return "sh -c " + quote("echo $$ > " + quote(dir_ + "/pid") + " && exec \"$0\" \"$@\"") + " " + quote(prog);
}

void Tmux::start_wrapped(const std::string& prog, const std::string& args_and_redirections) {
  start_wrapped_command(program_command(prog) + " " + args_and_redirections, {});
}

void Tmux::start_wrapped_command(const std::string& command, const Wrap& wrap) {
  std::string d = quote(dir_);
  // The shell traps the interrupt and quit keys (a handler, not "ignore", so the
  // program gets them with their default action), or the key meant for the
  // program would end the wrapper too and nothing would be recorded. No core
  // files from the quit signal. The pid file is emptied as soon as the program
  // has ended: its number may belong to another process by then. The pane's
  // title, set through the terminal after the program, tells when the terminal
  // has shown everything the program wrote: see wait_exit(). The status comes
  // last, in one small write: a reader finds the file empty or whole. No
  // external commands but stty: each costs a process.
  start("trap : INT QUIT; ulimit -c 0; " + wrap.prelude + " stty -g > " + d + "/before; " + command +
        "; e2e_status=$?; : > " + d + "/pid; stty -g > " + d + "/after; " + set_title(ended) + "echo $e2e_status > " +
        d + "/status; " + wrap.postlude + " exec sleep 600");
}

void Tmux::resize(int columns, int lines) {
  columns_ = columns;
  lines_ = lines;
  tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(lines)});
}

std::vector<std::string> Tmux::everything() {
  std::istringstream in(tmux({"capture-pane", "-p", "-S", "-", "-E", "-"}));
  std::vector<std::string> all;
  std::string l;
  while (std::getline(in, l)) {
    l.erase(l.find_last_not_of(' ') + 1);
    all.push_back(l);
  }
  return all;
}

std::string Tmux::format(std::string_view f) {
  std::string v = tmux({"display-message", "-p", std::string(f)});
  while (!v.empty() && v.back() == '\n') v.pop_back();
  return v;
}

void Tmux::keys(std::string_view literal) { tmux({"send-keys", "-l", std::string(literal)}); }
void Tmux::key(std::string_view name) { tmux({"send-keys", std::string(name)}); }

std::vector<std::string> Tmux::screen() {
  std::string text = tmux({"capture-pane", "-p", "-N"});
  std::vector<std::string> result;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    l.erase(l.find_last_not_of(' ') + 1);
    result.push_back(l);
  }
  while (result.size() < static_cast<std::size_t>(lines_)) result.emplace_back();
  return result;
}

std::string Tmux::line(int y) {
  auto s = screen();
  return y >= 0 && static_cast<std::size_t>(y) < s.size() ? s[static_cast<std::size_t>(y)] : std::string();
}

std::pair<int, int> Tmux::cursor() {
  std::istringstream in(tmux({"display-message", "-p", "#{cursor_x} #{cursor_y}"}));
  int x = -1, y = -1;
  in >> x >> y;
  return {x, y};
}

bool Tmux::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Most conditions hold within a few milliseconds; a pause that grows keeps
  // the checks (each a process or two) from crowding the machine after that.
  auto pause = 2ms;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

bool Tmux::shows_text(std::string_view text) {
  for (const auto& l : screen())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

bool Tmux::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_until([&] { return shows_text(text); }, timeout);
}

bool Tmux::dead() { return tmux({"display-message", "-p", "#{pane_dead}"}).starts_with("1"); }

std::string Tmux::title() {
  std::string t = tmux({"display-message", "-p", "#{pane_title}"});
  while (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

bool Tmux::wait_exit(std::chrono::milliseconds timeout) {
  // The status file alone is not enough: the terminal may not have shown the
  // program's last output yet.
  return wait_until([&] { return !read_file("status").empty() ? title() == ended : dead(); }, timeout);
}

int Tmux::exit_status() {
  std::string s = tmux({"display-message", "-p", "#{pane_dead_status}"});
  return s.empty() || s == "\n" ? -1 : std::atoi(s.c_str());
}

std::string Tmux::read_file(const std::string& name) {
  std::ifstream f(dir_ + "/" + name);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

int Tmux::wrapped_status() {
  std::string s = read_file("status");
  return s.empty() ? -1 : std::atoi(s.c_str());
}

std::string Tmux::stty_before() { return read_file("before"); }
std::string Tmux::stty_after() { return read_file("after"); }

long Tmux::pane_pid() { return std::atol(tmux({"display-message", "-p", "#{pane_pid}"}).c_str()); }

long Tmux::program_pid() {
  const std::string s = read_file("pid");
  char* end = nullptr;
  const long pid = std::strtol(s.c_str(), &end, 10);
  return !s.empty() && *end == '\0' && pid > 0 ? pid : -1;
}

void Tmux::signal_program(int sig) {
  long pane = pane_pid();
  if (pane <= 0) return;
  // Started through program_command: its pid, while it is still the pane's child.
  long pid = program_pid();
  if (pid > 0 && parent_of(pid) == pane) {
    kill(static_cast<pid_t>(pid), sig);
    return;
  }
  auto procs = descendants(pane);
  if (procs.empty()) {
    kill(static_cast<pid_t>(pane), sig);  // started with exec: the pane's process is the program
    return;
  }
  for (long p : procs) kill(static_cast<pid_t>(p), sig);
}

std::string Tmux::pane_tty() {
  if (tty_.empty()) {  // the pane's for as long as it lives
    tty_ = tmux({"display-message", "-p", "#{pane_tty}"});
    while (!tty_.empty() && tty_.back() == '\n') tty_.pop_back();
  }
  return tty_;
}

char Tmux::program_state() {
  const long pid = program_pid();
  return pid > 0 ? state_and_parent(pid).first : 0;
}

int Tmux::unread_input() {
  const std::string tty = pane_tty();
  int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int count = -1;
  if (ioctl(fd, FIONREAD, &count) != 0) count = -1;
  close(fd);
  return count;
}

std::string Tmux::stty_now() {
  const std::string tty = pane_tty();
  std::string settings = run_command({"stty", "-g", "-F", tty});
  while (!settings.empty() && settings.back() == '\n') settings.pop_back();
  return settings;
}

bool Tmux::terminal_is_raw() {
  std::string settings = run_command({"stty", "-a", "-F", pane_tty()});
  return settings.find("-icanon") != std::string::npos;
}

}  // namespace e2e
