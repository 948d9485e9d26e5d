// The colour settings dialog, kept in CONFIG.TFD.
#pragma once
#include "console/console.h"
#include "store/records.h"

namespace tf {

void ShowColourScreen(Console& c);
// Rewrites CONFIG.TFD (current directory) from `config` when a colour changed.
void ChangeColours(Console& c, ConfigRecord& config);
// Writes the whole 128-byte record to CONFIG.TFD; the DOS code of the failure, 0 when
// it was written.
int WriteConfigFile(Console& c, const ConfigRecord& config);

}  // namespace tf
