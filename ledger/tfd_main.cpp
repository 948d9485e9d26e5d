#include "ledger/ledger.h"
#include "platform/dos.h"
#include "reports/reports.h"

int main() {
  return tf::RunProgram([](tf::Dos& dos) { tf::RunTfd(dos, tf::ReportMenuActions()); });
}
