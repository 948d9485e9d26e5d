// The SET UP YOUR PRINTER screen: compressed print, its control codes and the form feed.
#include <array>

#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "startup/tfdstart.h"

namespace tf {

namespace {

constexpr int CodeCells = 4;
using CodeRow = std::array<int16_t, CodeCells>;

struct PrinterForm {
  uint8_t compressed = 1;
  uint8_t formFeed = 1;
  CodeRow on{}, off{};
};

constexpr int CodeColumn(int cell) { return 13 + 9 * cell; }
constexpr int OnRow = 10, OffRow = 16;

CodeRow CellsOfCodes(const std::string& codes) {
  CodeRow cells{};
  for (size_t i = 0; i < codes.size() && i < cells.size(); ++i) cells[i] = uint8_t(codes[i]);
  return cells;
}

// Cells holding 0 are left out, so the codes close up; a value keeps its low byte.
std::string CodesOfCells(const CodeRow& cells) {
  std::string codes;
  for (int16_t cell : cells)
    if (cell != 0) codes += char(uint8_t(cell));
  return codes;
}

void ShowForm(Console& c, const PrinterForm& form) {
  ShowYesNo(c, form.compressed, 68, 5);
  for (int i = 0; i < CodeCells; ++i) {
    WriteIntAt(c, form.on[size_t(i)], 3, CodeColumn(i), OnRow);
    WriteIntAt(c, form.off[size_t(i)], 3, CodeColumn(i), OffRow);
  }
  ShowYesNo(c, form.formFeed, 29, 21);
}

void EditPrinterField(Console& c, PrinterForm& form, int field) {
  if (field == 1) {
    EditYesNo(c, form.compressed, 68, 5);
    if (c.fieldStep == 2 && form.compressed == 0) c.fieldStep = 10;
  } else if (field <= 5) {
    EditInteger(c, form.on[size_t(field - 2)], 3, CodeColumn(field - 2), OnRow);
  } else if (field <= 9) {
    EditInteger(c, form.off[size_t(field - 6)], 3, CodeColumn(field - 6), OffRow);
  } else if (field == 10) {
    EditYesNo(c, form.formFeed, 29, 21);
    if (c.fieldStep == 9 && form.compressed == 0) c.fieldStep = 1;
  } else {
    PauseOrGoBack(c);
  }
}

bool PrinterSettingsChanged(const ControlRecord& a, const ControlRecord& b) {
  return a.compressedPrint != b.compressedPrint || a.compressOnCodes != b.compressOnCodes ||
         a.compressOffCodes != b.compressOffCodes || a.printerFlags != b.printerFlags;
}

}  // namespace

void SetUpPrinter(Ledger& l) {
  Console& c = l.con;
  ControlRecord& r = l.control;
  ShowStartupScreen(l, StartupPrinterScreen);
  const ControlRecord kept = r;
  PrinterForm form;
  form.compressed = r.compressedPrint ? 1 : 0;
  form.formFeed = FlagBitSet(r.printerFlags, FormFeedNewPageBit) ? 1 : 0;
  form.on = CellsOfCodes(r.compressOnCodes);
  form.off = CellsOfCodes(r.compressOffCodes);
  ShowForm(c, form);

  c.fieldStep = 1;
  while (c.fieldStep <= 11) {
    EditPrinterField(c, form, c.fieldStep);
    if (c.fieldStep < 1) c.fieldStep = 1;
  }
  if (c.fieldStep == FieldEscape) {
    r = kept;
  } else {
    r.compressedPrint = form.compressed != 0;
    r.compressOnCodes = CodesOfCells(form.on);
    r.compressOffCodes = CodesOfCells(form.off);
    if (form.formFeed) SetFlagBit(r.printerFlags, FormFeedNewPageBit);
    else ClearFlagBit(r.printerFlags, FormFeedNewPageBit);
    if (PrinterSettingsChanged(r, kept)) {
      OpenControlFile(l);
      SaveControlRecord(l);
      CloseControlFile(l);
    }
  }
  c.fieldStep = 1;
}

}  // namespace tf
