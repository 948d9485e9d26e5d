// The PDF writer as a module of its own, for a program that loads it only when a PDF
// is asked for, so that a run that prints bytes never loads cairo and fontconfig (nor
// pays for their start-up). The module lies in lib/tallyfold/ beside the folder of the
// program's binary (/usr/bin/tfdreport: /usr/lib/tallyfold/; build/bin/:
// build/lib/tallyfold/).
#pragma once
#include <cstddef>
#include <cstdio>

namespace tf {

constexpr const char* PdfModuleFolder = "lib/tallyfold";
constexpr const char* PdfModuleName = "tfdreport-pdf.so";

// The printer's bytes as the pages of a PDF on `out`, which stays open for its owner,
// as WritePdf (printout.h) does; false when the PDF could not be made, said on standard
// error as "PROGRAM: WHAT: REASON".
extern "C" {
using WritePdfOfBytes = bool(std::FILE* out, const char* program, const char* what, const char* bytes, size_t size);
}
constexpr const char* WritePdfOfBytesSymbol = "TfWritePdfOfBytes";

}  // namespace tf
