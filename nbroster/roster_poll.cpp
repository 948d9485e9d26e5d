// The poll: every remote adapter of the range is asked ahead, each with its own block,
// and judged by what came within its answer window; the lines come out in ascending
// order while the later adapters are still being asked.
#include <algorithm>
#include <thread>

#include "nbroster/nbroster.h"

namespace tf {

namespace {

using std::chrono::steady_clock;

void ActOnSignals(NbrosterRun& run) {
  if (run.ending) return;
  LineEndIfBreak(run.console);
  if (HangUpPending()) EndProgram(0);
}

// A request is on line when its block was seen complete with return code 0 by its
// deadline; one still pending then, or seen complete only after it, is off line.
void JudgeRequests(NbrosterRun& run, SteadyTime now) {
  for (auto& r : run.requests) {
    if (r->judged) continue;
    if (r->ncb.commandComplete != NetbiosPending) {
      r->judged = true;
      r->onLine = r->ncb.returnCode == NetbiosOK && now <= r->deadline;
    } else if (now > r->deadline) {
      r->judged = true;
    }
  }
}

// Services NETBIOS until the time or until done() holds, waking at every deadline of
// a request not yet judged so that each is judged when its window closes.
template <class Done>
void ServiceUntil(NbrosterRun& run, SteadyTime until, Done done) {
  for (;;) {
    ActOnSignals(run);
    const SteadyTime now = steady_clock::now();
    JudgeRequests(run, now);
    if (done() || now >= until) return;
    SteadyTime wake = until;
    for (const auto& r : run.requests) {
      if (!r->judged) wake = std::min(wake, r->deadline);
    }
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(wake - now, steady_clock::duration(0)));
    if (run.netbios != nullptr) {
      run.netbios->Service(int(std::min<int64_t>(ms.count(), 1000)));
    } else {
      std::this_thread::sleep_for(ms);
    }
  }
}

void WriteLocalLine(NbrosterRun& run) {
  const std::string prefix = "Adapter - " + AdapterNumberText(run.localAdapter) + "  User - ";
  const auto name = std::span(run.localArea).subspan(StatusNames, 16);
  LineToColumnOne(run.console);
  LineClearToEnd(run.console);
  std::string screen = prefix, file = prefix;
  for (uint8_t byte : name) {
    if (byte >= 32 && byte <= 95) screen.push_back(char(byte));
    file.push_back(char(byte));
  }
  LineWriteLn(run.console, screen);
  WriteOutputFile(run.dos, run.file, file + "\r\n");
}

void WriteOnLineAdapter(NbrosterRun& run, const RemoteRequest& r) {
  const std::string prefix = "Adapter - " + AdapterNumberText(r.adapter) + "  User - ";
  LineToColumnOne(run.console);
  LineClearToEnd(run.console);
  WriteOutputFile(run.dos, run.file, prefix);
  LineWrite(run.console, prefix);
  for (uint8_t byte : std::span(r.area).subspan(StatusNames, 16)) {
    if (byte >= 32 && byte <= 95) LineWrite(run.console, std::string(1, char(byte)));
    WriteOutputFile(run.dos, run.file, std::string(1, char(byte)));
  }
  LineWriteLn(run.console);
  WriteOutputFile(run.dos, run.file, "\r\n");
}

void FlashOffLineAdapter(NbrosterRun& run, uint8_t adapter) {
  if (run.progress == nullptr) return;
  LineConsole& progress = *run.progress;
  LineToColumnOne(progress);
  LineClearToEnd(progress);
  LineWrite(progress, AdapterNumberText(adapter));
  // Nobody sees a flash that does not go to a terminal.
  if (progress.backend->OutputIsTerminal()) RosterWait(run, FlashMs);
  LineToColumnOne(progress);
  LineClearToEnd(progress);
}

RemoteRequest& AskAdapter(NbrosterRun& run, uint8_t adapter) {
  run.requests.push_back(std::make_unique<RemoteRequest>());
  RemoteRequest& r = *run.requests.back();
  r.adapter = adapter;
  r.ncb.command = NetbiosAdapterStatus | NetbiosNoWait;
  SetNcbBufferLength(r.ncb, StatusAreaSize);
  r.ncb.callName[15] = adapter;
  run.netbios->Call(r.ncb, r.area);
  r.deadline = steady_clock::now() + std::chrono::milliseconds(run.answerWindowMs);
  ++run.remoteAsked;
  return r;
}

}  // namespace

void RosterWait(NbrosterRun& run, int milliseconds) {
  ServiceUntil(run, steady_clock::now() + std::chrono::milliseconds(milliseconds), [] { return false; });
}

void PollAdapters(NbrosterRun& run, uint8_t first, uint8_t last) {
  std::vector<RemoteRequest*> asked;
  for (int adapter = first; adapter <= last; ++adapter) {
    if (adapter != run.localAdapter) asked.push_back(&AskAdapter(run, uint8_t(adapter)));
  }
  size_t next = 0;
  for (int adapter = first; adapter <= last; ++adapter) {
    if (adapter == run.localAdapter) {
      WriteLocalLine(run);
      continue;
    }
    RemoteRequest& r = *asked[next++];
    ServiceUntil(run, SteadyTime::max(), [&] { return r.judged; });
    if (r.onLine) {
      ++run.remoteOnLine;
      WriteOnLineAdapter(run, r);
    } else {
      FlashOffLineAdapter(run, r.adapter);
    }
  }
}

void WaitForRequests(NbrosterRun& run) {
  const auto allComplete = [&] {
    return std::all_of(run.requests.begin(), run.requests.end(),
                       [](const auto& r) { return r->ncb.commandComplete != NetbiosPending; });
  };
  ServiceUntil(run, SteadyTime::max(), allComplete);
}

}  // namespace tf
