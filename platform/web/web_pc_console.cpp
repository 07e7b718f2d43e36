// The integer programs' console in the page: the screen model shown on the
// terminal widget through a TerminalView, as on a UTF-8 terminal of 80x25;
// keys typed into the widget through the key decoder, with Ctrl-C as the
// break key and Ctrl-\ as quit, as in raw mode with the terminal's signals.
//
// The program runs on the page's own thread and hands it back its event loop
// at every key wait and, during long output, at every frame: that is where
// the widget paints and the break key is heard.
#include <deque>
#include <string>

#include "platform/core/break_flag.hpp"
#include "platform/core/codeset.hpp"
#include "platform/core/key_decoder.hpp"
#include "platform/core/terminal_view.hpp"
#include "platform/web/web.hpp"
#include "platform/web/web_host.hpp"
#include "platform/web/web_key_reader.hpp"

namespace platform {

namespace {

constexpr double frame_interval_ms = 30;  // the view during long output
// output_done() calls (line feeds on a screen) between looks at the clock.
constexpr unsigned lines_per_clock_look = 8;
constexpr int quit_status = 128 + 3;  // as the shell has it for SIGQUIT

class WebPcConsole final : public PcConsole {
 public:
  WebPcConsole() : view_(TerminalCharset::utf8()) {
    break_flag = 0;
    pace_interval_ = lines_per_clock_look;
    web::set_signal_keys(true);
  }

  // ---- Output ----

  TextScreen* screen() override { return &model_; }

  // There is always a screen: the writer never hands over a byte stream.
  void stream_write(const std::uint8_t* /*bytes*/, std::size_t /*count*/) override {}

  void bell() override { view_.ring_bell(); }

  void present() override {
    frame_.clear();
    view_.draw(model_, size_, frame_);
    web::write_terminal(frame_);
    last_frame_ = web::now_ms();
  }

  // ---- Keyboard ----

  KeyRead read_key(Key& key) override {
    while (true) {
      if (!keys_.empty()) {
        key = keys_.front();
        keys_.pop_front();
        return KeyRead::key;
      }
      take_signal();
      if (break_flag) return KeyRead::brk;
      present();
      KeyDecoder::Step step;
      if (web::read_key_press(decoder_, step) == web::KeyWait::key)
        for (int i = 0; i < step.count; ++i) keys_.push_back(step.keys[i]);
    }
  }

  void discard_typeahead() override {
    keys_.clear();
    decoder_.reset();
    web::discard_input();
  }

  std::uint8_t start_attribute() override { return default_attr; }  // a terminal cannot tell a cell's colours

  // ---- End ----

  [[noreturn]] void exit(int status) override {
    present();
    frame_.clear();
    view_.leave(model_, frame_);
    web::write_terminal(frame_);
    web::end(status);
  }

 protected:
  // During long output: a frame now and then, and the page's turn after it.
  void pace() override {
    if (web::now_ms() - last_frame_ < frame_interval_ms) return;
    present();
    web::yield();
    take_signal();
  }

 private:
  // A signal key pressed: the break key sets the break flag, which the
  // program acts on at its next key read or write; quit ends it at once,
  // as the signal does.
  void take_signal() {
    switch (web::take_signal()) {
      case web::Signal::none: break;
      case web::Signal::interrupt: break_flag = 1; break;
      case web::Signal::quit:
        // As the signal ends the program: the terminal's modes undone, the
        // screen left as it is.
        web::write_terminal(TerminalView::reset_sequence());
        web::end(quit_status);
    }
  }

  TextScreen model_;
  TerminalView view_;
  TerminalSize size_{80, 25};  // the widget's
  std::string frame_;
  double last_frame_ = 0;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
};

}  // namespace

std::unique_ptr<PcConsole> open_web_pc_console() { return std::make_unique<WebPcConsole>(); }

}  // namespace platform
