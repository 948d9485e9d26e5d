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

// The name as the console shows it: on a terminal only the characters 32-95, as the
// adapter's own screen showed them; into a pipe or a file its 15 characters as the
// file holds them (a control character as "?"), without the suffix byte.
std::string ConsoleName(const NbrosterRun& run, std::span<const uint8_t> name) {
  std::string shown;
  if (run.console.backend->OutputIsTerminal()) {
    for (uint8_t byte : name) {
      if (byte >= 32 && byte <= 95) shown.push_back(char(byte));
    }
    return shown;
  }
  for (uint8_t byte : name.first(15)) shown.push_back(byte < 32 || byte == 127 ? '?' : char(byte));
  return shown;
}

// One adapter's line, on the console and in the file with the 16 bytes of its name.
void WriteAdapterLine(NbrosterRun& run, uint8_t adapter, std::span<const uint8_t> name) {
  const std::string prefix = "Adapter - " + AdapterNumberText(adapter) + "  User - ";
  LineToColumnOne(run.console);
  LineClearToEnd(run.console);
  LineWriteLn(run.console, prefix + ConsoleName(run, name));
  WriteOutputFile(run.dos, run.file, prefix + std::string(name.begin(), name.end()) + "\r\n");
}

void WriteLocalLine(NbrosterRun& run) {
  WriteAdapterLine(run, run.localAdapter, std::span<const uint8_t>(run.localArea).subspan(StatusNames, 16));
}

void WriteOnLineAdapter(NbrosterRun& run, const RemoteRequest& r) {
  WriteAdapterLine(run, r.adapter, std::span<const uint8_t>(r.area).subspan(StatusNames, 16));
}

void FlashOffLineAdapter(NbrosterRun& run, uint8_t adapter) {
  if (run.progress == nullptr) return;
  LineConsole& progress = *run.progress;
  LineToColumnOne(progress);
  LineClearToEnd(progress);
  LineWrite(progress, AdapterNumberText(adapter));
  // Nobody sees a flash that does not go to a terminal.
  if (progress.backend->OutputIsTerminal()) RosterWait(run, FlashMs);
  EndProgressLine(progress);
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
