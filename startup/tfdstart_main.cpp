#include "platform/dos.h"
#include "startup/tfdstart.h"

int main() {
  return tf::RunProgram([](tf::Dos& dos) { tf::RunStartup(dos); });
}
