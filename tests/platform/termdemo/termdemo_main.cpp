// Test program for the terminal backend: shows a coloured line and a frame, then
// echoes each key's codes until "q" (exit 0), "x" (exit 7) or "e" (an exception);
// "b" sounds ten short tones.
// A hang-up hook leaves HANGUP.TXT in the working directory.
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/host/run_program.h"
#include "platform/dos/dos.h"

namespace {

void Show(tf::Dos& dos, int column, int row, std::string_view text) {
  tf::GotoXY(dos.screen, column, row);
  tf::WriteText(dos.screen, text);
}

void Demo(tf::Dos& dos) {
  dos.hangUpHooks.push_back([] { std::ofstream("HANGUP.TXT") << "closed\n"; });
  tf::SetTextBackground(dos.screen, 1);
  tf::SetTextColour(dos.screen, 14);
  tf::ClearWindow(dos.screen);
  Show(dos, 3, 2, "TERMINAL DEMO READY");
  tf::SetTextColour(dos.screen, 15);
  Show(dos, 3, 4, "\xC9\xCD\xCD\xBB");
  Show(dos, 3, 5, "\xC8\xCD\xCD\xBC");
  Show(dos, 3, 7, dos.display && dos.display->IsMonochrome() ? "MONO" : "COLOUR");
  int count = 0;
  for (;;) {
    int key = tf::ReadKeyByte(dos);
    for (int i = 0; key == 'b' && i < 10; ++i) tf::SoundTone(dos, 800, 2);
    std::string text = "KEY " + std::to_string(key);
    if (key == 0) text += " " + std::to_string(tf::ReadKeyByte(dos));
    ++count;
    tf::GotoXY(dos.screen, 3, 10);
    tf::ClearToEndOfLine(dos.screen);
    Show(dos, 3, 10, text + " #" + std::to_string(count));
    if (key == 'q') tf::EndProgram(0);
    if (key == 'x') tf::EndProgram(7);
    if (key == 'e') throw std::runtime_error("demo failure");
  }
}

}  // namespace

int main() { return tf::RunProgram(Demo); }
