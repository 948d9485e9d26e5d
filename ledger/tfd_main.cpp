#include "ledger/ledger.h"
#include "platform/dos.h"

int main() {
  return tf::RunProgram([](tf::Dos& dos) { tf::RunTfd(dos); });
}
