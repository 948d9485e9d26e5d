// The printer set-up form: compressed print, its control codes and the form feed.
#include <array>

#include "ledger/system_control.h"

namespace tf {

namespace {

constexpr int CodeCells = 4;
using CodeRow = std::array<int16_t, CodeCells>;

// The working copy of the settings while the form runs; the ControlRecord gets them only when the
// form is completed.
struct PrinterForm {
  uint8_t compressed = 1;
  uint8_t formFeed = 1;
  CodeRow on{}, off{};
};

// Gives columns 13, 22, 31 and 40, each just after one of the arrows that ShowPrinterLabels writes
// from column 10 in steps of nine.
constexpr int CodeColumn(int cell) { return 13 + 9 * cell; }
constexpr int OnRow = 10, OffRow = 16;
// Field 1 is the compressed-print question, 2-5 the "on" cells, 6-9 the "off" cells, 10 the
// form-feed question and 11 the closing pause.
constexpr int LastField = 11;

// Unused cells stay 0 and codes after the fourth are dropped. The cast to uint8_t keeps a byte
// such as 200 from showing as -56 where char is signed.
CodeRow CellsOfCodes(const std::string& codes) {
  CodeRow cells{};
  for (size_t i = 0; i < codes.size() && i < cells.size(); ++i) cells[i] = uint8_t(codes[i]);
  return cells;
}

// Cells holding 0 are left out, so the codes close up; a value keeps its low byte.
std::string CodesOfCells(const CodeRow& cells) {
  // Cells 27, 0, 15, 0 give the two bytes 27 and 15, which CellsOfCodes later shows as 27, 15, 0,
  // 0. An entry of 300 is stored as 44.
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
    // With compressed print off, moving forward from field 1 skips the eight code cells and lands
    // on the form-feed question.
    if (c.fieldStep == 2 && form.compressed == 0) c.fieldStep = 10;
  } else if (field <= 5) {
    EditInteger(c, form.on[size_t(field - 2)], 3, CodeColumn(field - 2), OnRow);
  } else if (field <= 9) {
    EditInteger(c, form.off[size_t(field - 6)], 3, CodeColumn(field - 6), OffRow);
  } else if (field == 10) {
    EditYesNo(c, form.formFeed, 29, 21);
    // The same skip backwards: stepping back from field 10 gives 9, which is a code cell, so it
    // goes on to field 1.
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

void ShowPrinterLabels(Console& c, std::string_view title, int titleColumn) {
  const char* const arrows = "==>      ==>      ==>      ==>";
  WriteAt(c, title, titleColumn, 2);
  WriteAt(c, "This program prints reports that are 132 columns wide.  Are", 10, 4);
  WriteAt(c, "you using an 80-column printer in compressed print mode? ", 10, 5);
  WriteAt(c, "COMPRESSED PRINT ON", 10, 7);
  WriteAt(c, "Enter up to four control codes to turn compressed print on:", 10, 8);
  WriteAt(c, arrows, 10, OnRow);
  WriteAt(c, "COMPRESSED PRINT OFF", 10, 13);
  WriteAt(c, "Enter up to four control codes to turn compressed print off:", 10, 14);
  WriteAt(c, arrows, 10, OffRow);
  WriteAt(c, "NEW PAGE METHOD", 10, 19);
  WriteAt(c, "Does the Form Feed code (12, or control-L) make your printer", 10, 20);
  WriteAt(c, "go to a new page?", 10, 21);
}

bool RunPrinterForm(Console& c, ControlRecord& r) {
  // PrinterSettingsChanged compares against this copy at the end, so a form completed without a
  // change returns false and EditPrinterSetup writes nothing.
  const ControlRecord kept = r;
  PrinterForm form;
  form.compressed = r.compressedPrint ? 1 : 0;
  form.formFeed = FlagBitSet(r.printerFlags, FormFeedNewPageBit) ? 1 : 0;
  form.on = CellsOfCodes(r.compressOnCodes);
  form.off = CellsOfCodes(r.compressOffCodes);
  ShowForm(c, form);

  c.fieldStep = 1;
  // Both completion and Esc leave the loop by a step above LastField, so FieldEscape is tested
  // afterwards to tell them apart.
  while (c.fieldStep <= LastField) {
    EditPrinterField(c, form, c.fieldStep);
    // Going back from the first field stays on it.
    if (c.fieldStep < 1) c.fieldStep = 1;
  }
  if (c.fieldStep == FieldEscape) {
    r = kept;
    return false;
  }
  // The code texts stay stored even when compressed print is switched off.
  r.compressedPrint = form.compressed != 0;
  r.compressOnCodes = CodesOfCells(form.on);
  r.compressOffCodes = CodesOfCells(form.off);
  if (form.formFeed) SetFlagBit(r.printerFlags, FormFeedNewPageBit);
  else ClearFlagBit(r.printerFlags, FormFeedNewPageBit);
  return PrinterSettingsChanged(r, kept);
}

}  // namespace tf
