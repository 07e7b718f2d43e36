#include "platform/web/page.hpp"

#include <emscripten.h>

// Module.webHost is the page's host object, handed to the module's factory.
// The JavaScript goes through the preprocessor, which splits "=>" and
// "!==": neither is used; and clang-format, which would do the same, is off.
// clang-format off
// NOLINTBEGIN(cppcoreguidelines-*, modernize-*, readability-*)
// Bytes for the terminal (name_count < 0), or the whole of a named file. One
// import for both: every program's module then has the same imports.
EM_JS(void, web_write, (const char* name, int name_count, const char* bytes, int count), {
  var data = HEAPU8.slice(bytes, bytes + count);
  if (name_count < 0) Module.webHost.write(data);
  else Module.webHost.file(HEAPU8.slice(name, name + name_count), data);
});
EM_JS(int, web_take_byte, (), { return Module.webHost.takeByte(); });
EM_JS(void, web_discard_input, (), { Module.webHost.discardInput(); });
EM_ASYNC_JS(int, web_wait_input, (int timeout_ms), { return await Module.webHost.waitInput(timeout_ms); });
EM_ASYNC_JS(void, web_yield, (), { await Module.webHost.yieldToPage(); });
EM_JS(void, web_set_signal_keys, (int on), { Module.webHost.setSignalKeys(on ? true : false); });
EM_JS(int, web_take_signal, (), { return Module.webHost.takeSignal(); });
// The program's stack is unwound to the page and never resumed.
EM_ASYNC_JS(void, web_end, (int status), {
  Module.webHost.end(status);
  await new Promise(function() {});
});
// NOLINTEND(cppcoreguidelines-*, modernize-*, readability-*)
// clang-format on

namespace platform::web {

void write_terminal(std::string_view bytes) {
  if (!bytes.empty()) web_write(nullptr, -1, bytes.data(), static_cast<int>(bytes.size()));
}

int take_byte() { return web_take_byte(); }

void discard_input() { web_discard_input(); }

Wait wait_input(int timeout_ms) {
  switch (web_wait_input(timeout_ms)) {
    case 0: return Wait::input;
    case 1: return Wait::timeout;
    default: return Wait::signal;
  }
}

void yield() { web_yield(); }

void set_signal_keys(bool on) { web_set_signal_keys(on ? 1 : 0); }

Signal take_signal() {
  switch (web_take_signal()) {
    case 2: return Signal::interrupt;
    case 3: return Signal::quit;
    default: return Signal::none;
  }
}

double now_ms() { return emscripten_get_now(); }

void write_file(std::string_view name, std::string_view text) {
  web_write(name.data(), static_cast<int>(name.size()), text.data(), static_cast<int>(text.size()));
}

void end(int status) {
  // Back to the page's event loop for good: the page drops this instance
  // and starts a new one for the next run.
  web_end(status);
  __builtin_unreachable();
}

}  // namespace platform::web
