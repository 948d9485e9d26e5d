#include "ledger/data_files.h"
#include "ledger/ledger.h"

namespace tf {

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char ch : text)
    if (ch < '0' || ch > '9') return false;
  return true;
}

[[noreturn]] void ConversionFatal(Ledger& l, std::string_view message) {
  WriteAt(l.con, message, 9, 24);
  ErrorBeep(l.con);
  CloseAccountFiles(l);
  EndProgram(0);
}

}  // namespace

int16_t ProgramOfDigit(Ledger& l, char digit) {
  if (!AllDigits(std::string_view(&digit, 1)))
    ConversionFatal(l, "FATAL CONVERSION ERROR -- PGM " + std::string(1, digit));
  return int16_t(digit - '0');
}

// Funding sources are 00-19 (the fifth digit is 0 or 1); a damaged account number
// with another one would index past the tables of 20 funds, so it does not convert.
int16_t FundOfText(Ledger& l, std::string_view text) {
  int value = 0;
  bool converts = AllDigits(text) && text.size() <= 2;
  if (converts)
    for (char ch : text) value = value * 10 + (ch - '0');
  if (!converts || value > 19) ConversionFatal(l, "FATAL CONVERSION ERROR -- FUND " + std::string(text));
  return int16_t(value);
}

void AccountNotFoundFatal(Ledger& l, std::string_view accountNumber) {
  ClearLineFrom(l.con, 1, 24);
  WriteAt(l.con, "FATAL ERROR -- ACCT # NOT FOUND -- " + std::string(accountNumber), 9, 24);
  ErrorBeep(l.con);
  CloseAccountFiles(l);
  EndProgram(0);
}

void SaveChangesPrompt(Console& c, uint8_t& answer) {
  ClearLineFrom(c, 1, 24);
  SetUnanswered(answer);
  WriteAt(c, "Do you wish to save this information? (Y/N or up arrow)", 9, 24);
  EditYesNo(c, answer, 65, 24);
  if (c.fieldStep == FieldEscape) answer = 0;
  ClearLineFrom(c, 9, 24);
}

void InstallLedgerHangUpHook(Ledger& l) {
  l.con.dos.hangUpHooks.push_back([&l] {
    // Postings already in the journal must not be lost from SCR.TFD's counters.
    if (l.controlUnsaved && l.files.controlFile.isOpen()) {
      const ControlBytes bytes = EncodeControlRecord(l.control);
      WritePlainRecord(l.con.dos, l.files.controlFile, 0, bytes);
      l.controlUnsaved = false;
    }
    CloseAccountFiles(l);
    CloseJournal(l);
  });
}

}  // namespace tf
