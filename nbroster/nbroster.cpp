// The main sequence and the exit procedure that follows it on every way out.
#include <algorithm>
#include <cstring>

#include "nbroster/nbroster.h"
#include "platform/output_check.h"

namespace tf {

namespace {

void AskLocalStatus(NbrosterRun& run) {
  Ncb& ncb = run.localNcb;
  ncb = Ncb{};
  ncb.command = NetbiosAdapterStatus;
  SetNcbBufferLength(ncb, StatusAreaSize);
  std::memset(ncb.callName, ' ', sizeof ncb.callName);
  ncb.callName[0] = '*';
  std::memset(ncb.name, ' ', sizeof ncb.name);
  run.netbios->Call(ncb, run.localArea);
  run.localAdapter = run.localArea[StatusUnitId + 5];
  run.localNameCount = std::min<size_t>(run.localArea[StatusNameCount], LocalNameTableSize);
}

int MainSequence(NbrosterRun& run, std::span<const std::string> args) {
  run.errorFlag = false;
  if (!NetbiosPresent(run.netbios)) {
    run.errorFlag = true;
    LineWriteLn(run.console, "NETBIOS not installed");
    return 1;
  }
  if (!CreateOutputFile(run.dos, run.file)) {
    run.errorFlag = true;
    LineWriteLn(run.console, "Error creating NBROSTER.FIL");
    return 1;
  }
  for (const std::string& line : FileHeaderLines(run.dos.clock->Now())) {
    WriteOutputFile(run.dos, run.file, line + "\r\n");
  }
  AskLocalStatus(run);
  int16_t n1 = 0, n2 = 0;
  if (args.size() != 2 || !ParseAdapterArgument(args[0], n1) || !ParseAdapterArgument(args[1], n2) || n1 > n2) {
    run.errorFlag = true;
    WriteUsage(run.console);
    return 1;
  }
  PollAdapters(run, uint8_t(n1 & 0xFF), uint8_t(n2 & 0xFF));
  LineToColumnOne(run.console);
  LineClearToEnd(run.console);
  LineWrite(run.console, "Clear, ");
  WaitForRequests(run);
  return 0;
}

// Puts back the local names read at the start; the return codes do not matter, a
// name still there is a duplicate.
void ReAddLocalNames(NbrosterRun& run) {
  for (size_t i = 0; i < run.localNameCount; ++i) {
    Ncb add;
    add.command = NetbiosAddName;
    std::memcpy(add.name, &run.localArea[StatusNames + i * StatusEntrySize], sizeof add.name);
    run.netbios->Call(add, {});
  }
}

void ExitProcedure(NbrosterRun& run) {
  run.ending = true;
  if (!run.errorFlag) {
    LineWrite(run.console, "close, ");
    CloseOutputFile(run.dos, run.file);
    LineWrite(run.console, "fill... ");
    RosterWait(run, FillPauseMs);
    ReAddLocalNames(run);
  }
  LineToColumnOne(run.console);
  LineClearToEnd(run.console);
}

// No block may go while the adapter can still write into it.
void CancelPending(NbrosterRun& run) {
  for (auto& r : run.requests) {
    if (r->ncb.commandComplete != NetbiosPending) continue;
    Ncb cancel;
    cancel.command = NetbiosCancel;
    SetNcbBufferLength(cancel, sizeof(Ncb));
    run.netbios->Call(cancel, std::span(reinterpret_cast<uint8_t*>(&r->ncb), sizeof(Ncb)));
  }
}

}  // namespace

bool NetbiosPresent(Netbios* netbios) {
  if (netbios == nullptr) return false;  // the interrupt vector is empty
  Ncb probe;
  probe.command = NetbiosInvalidCommand;
  return netbios->Call(probe, {}) == NetbiosBadCommand;
}

int RunNbroster(std::span<const std::string> args, LineConsole& console, Dos& dos, Netbios* netbios,
                std::string_view programPath) {
  NbrosterRun run{console, dos, netbios};
  run.file.path = OutputFilePath(programPath);
  int status = 0;
  try {
    status = MainSequence(run, args);
  } catch (const ProgramEnd& end) {
    status = end.code;
  }
  ExitProcedure(run);
  if (run.netbios != nullptr) CancelPending(run);
  if (run.file.handle.isOpen()) CloseOutputFile(dos, run.file);  // a run cut short before its end
  if (!run.file.failure.empty()) return ReportOutputFailure("nbroster", run.file.path, run.file.failure);
  return status;
}

}  // namespace tf
