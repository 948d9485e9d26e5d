// State that TFD keeps for a whole run, and the ledger-wide services its dialogs share.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "changes/data_lock.h"
#include "platform/dos/dos.h"
#include "store/records.h"
#include "store/store.h"

namespace tf {

constexpr uint64_t MinimumFreeBytes = 2048;

// The data files of the ledger and whether they are open.
struct LedgerFiles {
  std::string dataDrive;  // one upper-case letter
  std::string controlFileName, ledgerFileName, indexFileName, journalFileName;  // "C:SCR.TFD"
  FileHandle controlFile;
  RecordFile ledger;
  KeyIndex index;
  FileHandle journal;
  int32_t journalPosition = 0;  // record number the next journal record goes to
  bool accountFilesOpen = false;
  // Held from the data-file start-up to the end of the run (ledger/ledger_lock.cpp).
  HeldLock dataLock;
};

struct Ledger;

// Main-menu actions that live in libraries built on this one (the reports), by choice
// number. The program's main installs them, so this library links without them; a
// choice with none installed returns to the menu at once.
using MenuAction = void (*)(Ledger&);
using MenuActions = std::array<MenuAction, 10>;

struct Ledger {
  Ledger(Console& c, Store& s) : con(c), store(s) {}
  Console& con;
  Store& store;
  ControlRecord control;
  ConfigRecord config;
  AccountRecord account;         // the working account buffer
  int32_t accountRecordNumber = 0;
  std::string accountKey;        // the index search key
  LedgerFiles files;
  int16_t menuChoice = 0;
  MenuActions menuActions{};
  // Set while the in-memory ControlRecord holds postings that SCR.TFD does not have
  // yet; a hang-up then writes it before the program ends.
  bool controlUnsaved = false;
  // TFDSTART: opening accounts were stored since the clearing account's balance was
  // last recomputed; a hang-up then recomputes it before the files are closed.
  bool clearingBalanceStale = false;
};

// A ledger to work on without the start-up dialog (tools, benchmarks): the store
// ready, the standard field keys, the data files named for the drive. Its hang-up
// hooks go with it.
struct LedgerSession {
  explicit LedgerSession(Dos& dos, char driveLetter = 'C');
  Console con;
  Store store;
  Ledger ledger;
  HangUpHookScope hooks;
};

// The program: start-up, the main menu loop and the farewell.
void RunTfd(Dos& dos, const MenuActions& actions = {});
// The start-up order on a fresh machine: store, display, critical-error window, keys,
// hang-up hook. The caller holds a CriticalErrorHandlerScope for the run.
void StartServices(Ledger& l);
void RunMainMenu(Ledger& l);
void ShowTitleScreen(Console& c);
void ShowMainMenu(Ledger& l);
void ShowFarewell(Console& c);
// Runs main-menu choice 1-9.
void RunMenuChoice(Ledger& l, int choice);

// Shared services.
int16_t ProgramOfDigit(Ledger& l, char digit);
int16_t FundOfText(Ledger& l, std::string_view text);
[[noreturn]] void AccountNotFoundFatal(Ledger& l, std::string_view accountNumber);
void SaveChangesPrompt(Console& c, uint8_t& answer);
// Hooks the ledger's own files into the hang-up path.
void InstallLedgerHangUpHook(Ledger& l);

}  // namespace tf
