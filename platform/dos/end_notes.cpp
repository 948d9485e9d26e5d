/*
 * Keeps the closing notes as a list of kind and line, searched from the front by exact,
 * case-sensitive kind, and joins them into one text.
 */
#include "platform/dos/end_notes.h"

#include <algorithm>

namespace tf {

namespace {

// With auto& the const Has and the modifying Set and Drop share one search.
auto FindKind(auto& notes, std::string_view kind) {
  return std::find_if(notes.begin(), notes.end(), [&](const auto& note) { return note.first == kind; });
}

}  // namespace

void EndNotes::Set(std::string_view kind, std::string line) {
  auto found = FindKind(notes, kind);
  if (found != notes.end()) {
    found->second = std::move(line);
  } else {
    notes.emplace_back(std::string(kind), std::move(line));
  }
}

void EndNotes::Drop(std::string_view kind) {
  auto found = FindKind(notes, kind);
  // The other notes keep their order; a kind dropped and set again goes to the end.
  if (found != notes.end()) notes.erase(found);
}

bool EndNotes::Has(std::string_view kind) const { return FindKind(notes, kind) != notes.end(); }

std::string EndNotes::Text(std::string_view programName) const {
  std::string text;
  for (const auto& [kind, line] : notes) {
    if (!programName.empty()) text.append(programName).append(": ");
    text.append(line).append("\n");
  }
  return text;
}

}  // namespace tf
