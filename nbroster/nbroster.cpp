// The main sequence and the exit procedure that follows it on every way out.
#include <algorithm>
#include <cstring>

#include "nbroster/nbroster.h"
#include "platform/host/output_check.h"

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
  // Before the file is created, so that a mistyped command line leaves the last roster.
  if (!ParseAdapterRange(args, run.first, run.last)) {
    run.errorFlag = true;
    WriteUsage(run.console);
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
  PollAdapters(run, run.first, run.last);
  run.polled = true;
  if (run.progress != nullptr) {
    LineToColumnOne(*run.progress);
    LineClearToEnd(*run.progress);
    LineWrite(*run.progress, "Clear, ");
  }
  WaitForRequests(run);
  run.complete = true;
  return 0;
}

// What the user can do about the way the run ended, for standard error.
std::vector<std::string> Advice(const NbrosterRun& run) {
  std::vector<std::string> advice;
  if (run.netbios == nullptr) {
    advice.push_back("NETBIOS_NETWORK is not set: set it to the adapters' network a.b.c (see nbroster(1))");
  } else if (!run.file.createFault.empty()) {
    advice.push_back("cannot create " + run.file.path + ": " + run.file.createFault);
  } else if (run.polled && run.remoteAsked > 0) {
    const std::string range = std::to_string(run.first) + "-" + std::to_string(run.last);
    const Netbios::SendRefusals refused = run.netbios->Refused();
    // A request the system would not send was never waited for: its reason, not the wait's.
    if (refused.count >= run.remoteAsked) {
      advice.push_back("no request to the adapters " + range + " could be sent: " + refused.reason +
                       " (NETBIOS_NETWORK names their network)");
    } else if (refused.count > 0) {
      advice.push_back(std::to_string(refused.count) + " of " + std::to_string(run.remoteAsked) +
                       " requests could not be sent: " + refused.reason);
    }
    if (refused.count < run.remoteAsked && run.remoteOnLine == 0) {
      advice.push_back("no adapter of " + range + " answered within " + std::to_string(run.answerWindowMs) +
                       " ms (NETBIOS_TIMEOUT_MS sets the wait)");
    }
  }
  return advice;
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

void ShowProgress(NbrosterRun& run, std::string_view words) {
  if (run.progress != nullptr) LineWrite(*run.progress, words);
}

void ExitProcedure(NbrosterRun& run) {
  run.ending = true;
  if (!run.errorFlag) {
    ShowProgress(run, "close, ");
    FinishOutputFile(run.dos, run.file, run.complete);
    ShowProgress(run, "fill... ");
    RosterWait(run, FillPauseMs);
    ReAddLocalNames(run);
  }
  if (run.progress != nullptr) EndProgressLine(*run.progress);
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

void EndProgressLine(LineConsole& progress) {
  if (progress.backend->OutputIsTerminal()) {
    LineToColumnOne(progress);
    LineClearToEnd(progress);
  } else if (progress.column != 1) {
    LineWriteLn(progress);
  }
}

bool NetbiosPresent(Netbios* netbios) {
  if (netbios == nullptr) return false;  // the interrupt vector is empty
  Ncb probe;
  probe.command = NetbiosInvalidCommand;
  return netbios->Call(probe, {}) == NetbiosBadCommand;
}

NbrosterOutcome RunNbroster(std::span<const std::string> args, LineConsole& console, Dos& dos, Netbios* netbios,
                            std::string_view programPath, const NbrosterOptions& options) {
  NbrosterRun run{console, dos, netbios};
  run.file.path = OutputFilePath(programPath);
  run.progress = console.backend->OutputIsTerminal() ? &console : options.progressElsewhere;
  run.answerWindowMs = options.answerWindowMs;
  NbrosterOutcome outcome;
  try {
    outcome.status = MainSequence(run, args);
  } catch (const ProgramEnd& end) {
    outcome.status = end.code;
  }
  ExitProcedure(run);
  if (run.netbios != nullptr) CancelPending(run);
  FinishOutputFile(dos, run.file, false);  // a run cut short before its end: the last roster stays
  outcome.advice = Advice(run);
  if (!run.file.failure.empty()) outcome.status = ReportOutputFailure("nbroster", run.file.path, run.file.failure);
  return outcome;
}

}  // namespace tf
