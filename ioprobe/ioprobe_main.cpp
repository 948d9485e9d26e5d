#include "ioprobe/ioprobe.h"

int main() {
  return tf::RunProgram([](tf::Dos& dos) { tf::RunIoprobe(dos); });
}
