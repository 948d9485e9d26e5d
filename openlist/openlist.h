// OPENLIST: for every connection of the default file server, the user logged in and
// the files open, page by page, then the count of connections and files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/line_console.h"
#include "platform/net/netware.h"

namespace tf {

constexpr const char* OpenlistVersion = "V1.02a";
constexpr uint8_t OwnConnectionMarker = 254;  // code page 437's small square
constexpr uint8_t NothingShownYet = 255;      // the line counter before the first heading
constexpr uint8_t LinesPerPage = 25;
constexpr uint8_t LinesAfterHeading = 5;

// The run's state, as the program kept it.
struct OpenList {
  LineConsole& console;
  NetWareShell& shell;
  uint8_t station = 0;  // this station's connection number
  int connectionsInUse = 0;
  int filesOpen = 0;
  uint8_t lineCounter = NothingShownYet;  // 8 bits, as it was
  // False when nobody reads the pages (output to a file or a pipe, no key script): the
  // listing runs on under its one heading, with no prompt.
  bool pages = true;
};

// What a run leaves for main: its exit status (it sets none of its own: 0) and, after a
// start message, a line for standard error that says what to do about it.
struct OpenlistOutcome {
  int status = 0;
  std::string advice;
};

OpenlistOutcome RunOpenlist(const std::vector<std::string>& arguments, LineConsole& console, NetWareShell& shell,
                            bool pages = true);

// Pages when the line counter is past the page: the prompt and a key, then the heading.
void PageIfFull(OpenList& run);
void ShowHeading(OpenList& run);
// Lists the open files of one connection in use and adds them to the total.
void ListConnection(OpenList& run, uint8_t connection, const std::string& objectName);

}  // namespace tf
