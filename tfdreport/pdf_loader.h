// tfdreport's PDF writer, loaded from its module (printout/pdf_module.h) when a PDF is
// asked for.
#pragma once
#include <string>

#include "printout/pdf_module.h"

namespace tf {

// The module's writer, loaded once for the run; nullptr with the reason in `error`
// when the module is not there or cannot be loaded.
WritePdfOfBytes* LoadPdfWriter(std::string& error);

}  // namespace tf
