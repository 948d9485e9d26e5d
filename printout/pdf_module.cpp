// The PDF writer module's one entry (pdf_module.h).
#include "printout/pdf_module.h"

#include "printout/printout.h"

// Runs one in-memory printout through WritePdf; the unmangled, exported name has to match
// WritePdfOfBytesSymbol.
extern "C" __attribute__((visibility("default"))) bool TfWritePdfOfBytes(std::FILE* out, const char* program,
                                                                         const char* what, const char* bytes,
                                                                         size_t size) {
  return tf::WritePdf(out, program, what, [&](tf::PrintoutReader& reader) {
    reader.Read(std::string_view(bytes, size));
    // Without this, a last page still being filled would never reach the PDF.
    reader.Finish();
  });
}
