// OPENLIST's start checks, its walk over the connection slots and its summary.
#include "openlist/openlist.h"


namespace tf {

namespace {

// The mark may stand anywhere in the argument, so "/?" and "x-?y" both ask for usage.
bool AsksForUsage(const std::string& argument) {
  return argument.find("/?") != std::string::npos || argument.find("-?") != std::string::npos;
}

// The server's version and subversion as it gives them; 0 0 when it gives none.
struct ServerVersion {
  // The zeros also stand for a request that failed, and IsRecentEnough turns them down like any
  // old version.
  uint8_t version = 0, subversion = 0;
};

ServerVersion AskServerVersion(NetWareShell& shell) {
  std::vector<uint8_t> reply = NetWareReplyBuffer(128);
  if (shell.Request(NetWareRequestBuffer({NetWareGetServerInformation}), reply) != NetWareOk) return {};
  // The first 2 bytes of the reply are its length word, so the fields are counted from there.
  return {reply[2 + 48], reply[2 + 49]};
}

// Subversion counts only within version 2: 2 10 and 3 0 pass, 2 9 does not.
bool IsRecentEnough(ServerVersion v) {
  // Revision, SFT and TTS levels are compared with 0 and so always pass.
  return !(v.version < 2 || (v.version == 2 && v.subversion < 10));
}

// The answer is the result code alone, so the reply needs no room for data.
bool HasConsolePrivileges(NetWareShell& shell) {
  std::vector<uint8_t> reply = NetWareReplyBuffer(0);
  return shell.Request(NetWareRequestBuffer({NetWareCheckConsolePrivileges}), reply) == NetWareOk;
}

// The object type and name of a connection; false when the request failed.
bool ConnectionInformation(NetWareShell& shell, uint8_t connection, unsigned& objectType,
                           std::string& objectName) {
  std::vector<uint8_t> reply = NetWareReplyBuffer(62);
  if (shell.Request(NetWareRequestBuffer({NetWareGetConnectionInformation, connection}), reply) != NetWareOk) {
    return false;
  }
  const uint8_t* fields = reply.data() + 2;
  // The type comes high byte first: bytes 1 and 2 give 0x0102, which is 258.
  objectType = unsigned(fields[4]) << 8 | fields[5];
  // A name that fills its field has no closing zero, so the field's width ends the scan too.
  size_t length = 0;
  while (length < NetWareNameBytes && fields[6 + length] != 0) ++length;
  objectName.assign(reinterpret_cast<const char*>(fields + 6), length);
  return true;
}

void ShowSummary(OpenList& run) {
  // The summary's own line is counted before the page check: after a listing that ends at 25, the
  // count of 26 starts a new page. With no connection listed, the 8-bit counter goes from 255 to 0
  // and the summary comes without a heading.
  ++run.lineCounter;
  PageIfFull(run);
  std::string line = std::to_string(run.connectionsInUse) + " Connection";
  if (run.connectionsInUse != 1) line += "s";
  line += ", " + std::to_string(run.filesOpen) + " File";
  if (run.filesOpen != 1) line += "s";
  LineWrite(run.console, line + ".\n");
}

// Why the station has no connection number, and what to set.
std::string NoNetworkAdvice(const NetWareShell& shell) {
  if (!shell.IpxAnswers()) return "NETWARE_SERVER is not set: set it to the server file (see openlist(1))";
  return "the server file " + shell.ServerFile() + " has no station line (station N, 1-100)";
}

std::string OldServerAdvice(const NetWareShell& shell, ServerVersion v) {
  // 0 0 is what AskServerVersion returns when it has no version to give, so it is worded as a
  // missing line and not as a number.
  const std::string given = v.version == 0 && v.subversion == 0
                                ? " has no version line"
                                : " gives version " + std::to_string(v.version) + " " + std::to_string(v.subversion);
  return "the server file " + shell.ServerFile() + given + ": OPENLIST needs 2 10 or later (a line such as version 3 11)";
}

std::string NoConsoleAdvice(const NetWareShell& shell) {
  return "the server file " + shell.ServerFile() + " gives this station no console privileges (add the line console yes)";
}

// The start messages ring the bell only where someone hears it.
std::string Bell(const LineConsole& console) { return console.backend->OutputIsTerminal() ? "\a" : ""; }

}  // namespace

OpenlistOutcome RunOpenlist(const std::vector<std::string>& arguments, LineConsole& console, NetWareShell& shell,
                            bool pages) {
  bool usageShown = false;
  for (const std::string& argument : arguments) {
    // Other arguments are ignored, and each one that asks prints the usage again.
    if (!AsksForUsage(argument)) continue;
    LineWrite(console, std::string("OPENLIST - Novell Network Open File List Program ") + OpenlistVersion + "\n");
    LineWrite(console, "    Usage: OPENLIST [/?]\n");
    usageShown = true;
  }
  OpenlistOutcome outcome;
  // Usage ends the run before the shell is asked anything, so it needs no server.
  if (usageShown) return outcome;

  OpenList run{console, shell};
  run.pages = pages;
  run.station = shell.GetConnectionNumber();
  const ServerVersion version = AskServerVersion(shell);
  const bool privileged = HasConsolePrivileges(shell);
  // The first check that fails picks the message: station, then version, then privileges. The
  // later answers mean little without a station.
  if (run.station == 0) {
    LineWrite(console, Bell(console) + "OPENLIST must be run on a Novell network.\n");
    outcome.advice = NoNetworkAdvice(shell);
  } else if (!IsRecentEnough(version)) {
    LineWrite(console, Bell(console) + "OPENLIST requires Advanced Netware V2.10 or greater.\n");
    outcome.advice = OldServerAdvice(shell, version);
  } else if (!privileged) {
    LineWrite(console, Bell(console) + "You must have Console Privileges to run OPENLIST.\n");
    outcome.advice = NoConsoleAdvice(shell);
  } else {
    for (int connection = 1; connection <= NetWareMaxConnection; ++connection) {
      unsigned objectType = 0;
      std::string objectName;
      // A slot whose request fails or whose object type is 0 is passed over and not counted.
      if (!ConnectionInformation(shell, uint8_t(connection), objectType, objectName) || objectType == 0) {
        continue;
      }
      ++run.connectionsInUse;
      ListConnection(run, uint8_t(connection), objectName);
    }
    // ListConnection has by now added each connection's files to the total and moved the line
    // counter, and the summary relies on both.
    ShowSummary(run);
  }
  shell.EndOfJob();
  return outcome;
}

}  // namespace tf
