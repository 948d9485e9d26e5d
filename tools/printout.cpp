/*
 * Turns raw printer bytes into pages of characters, then renders those pages as text or as a PDF.
 * ReadPrintout feeds the bytes one at a time to a Reader, which holds the unfinished line and
 * page, the print column and the compressed state. PrintoutText and WritePrintoutPdf both work
 * from the resulting pages and convert each code page 437 byte to UTF-8 only on output.
 */
#include "tools/printout.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/cp437.h"
#include "platform/screen.h"

namespace tf {

namespace {

constexpr unsigned char FormFeed = 12, LineFeed = 10, CarriageReturn = 13;
constexpr unsigned char CompressOn = 0x0f, CompressOff = 0x12, Escape = 0x1b;

struct Reader {
  std::vector<PrintedPage> pages;
  PrintedPage page;
  PrintedLine line;
  size_t column = 0;
  bool compressed = false;
  bool pageTouched = false;  // something was printed or fed on the current page

  // After a CR the column lies inside the line, so new characters replace the old ones: "AB", CR,
  // "C" leaves "CB".
  void Put(unsigned char byte) {
    if (column < line.size())
      line[column] = {byte, compressed};
    else
      line.push_back({byte, compressed});
    ++column;
    pageTouched = true;
  }
  void EndLine() {
    page.lines.push_back(std::move(line));
    line.clear();
    column = 0;
    pageTouched = true;
    // Comes last because EndPage clears pageTouched; set afterwards, the flag would add an empty
    // page at the end of the input.
    if (page.lines.size() >= size_t(PrintedPageLines)) EndPage();
  }
  void EndPage() {
    // Keeps a line that had no LF before the page ended. The compressed state is left alone, so it
    // carries over to the next page.
    if (!line.empty()) {
      page.lines.push_back(std::move(line));
      line.clear();
    }
    column = 0;
    pages.push_back(std::move(page));
    page = PrintedPage{};
    pageTouched = false;
  }
};

std::string Utf8Of(const PrintedLine& line) {
  std::string out;
  for (const PrintedChar& c : line) AppendUtf8(out, Cp437ToUnicode(c.byte));
  return out;
}

}  // namespace

std::vector<PrintedPage> ReadPrintout(std::string_view bytes) {
  Reader r;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    switch (b) {
      case LineFeed: r.EndLine(); break;
      case CarriageReturn: r.column = 0; break;
      case FormFeed: r.EndPage(); break;
      case CompressOn: r.compressed = true; break;
      case CompressOff: r.compressed = false; break;
      case Escape:
        if (i + 1 < bytes.size()) {
          if (static_cast<unsigned char>(bytes[i + 1]) == CompressOn) r.compressed = true;
          ++i;
        }
        break;
      default:
        // Bytes from 128 up are printable in code page 437 and are kept.
        if (b >= 32 && b != 127) r.Put(b);
        break;
    }
  }
  // A page holding only line feeds still counts, which is why the flag is tested and not just the
  // pending line.
  if (r.pageTouched || !r.line.empty()) r.EndPage();
  return r.pages;
}

std::string PrintoutText(const std::vector<PrintedPage>& pages) {
  std::string out;
  for (const PrintedPage& page : pages) {
    size_t used = page.lines.size();
    while (used > 0 && page.lines[used - 1].empty()) --used;
    for (size_t i = 0; i < used; ++i) {
      std::string text = Utf8Of(page.lines[i]);
      // For a line with nothing but spaces the search gives npos, and npos + 1 wraps to 0, so the
      // whole text is erased.
      text.erase(text.find_last_not_of(' ') + 1);
      out += text + "\n";
    }
    out += "\f";
  }
  return out;
}

bool WritePrintoutPdf(const std::vector<PrintedPage>& pages, const std::string& path, std::string& error) {
  constexpr double PageWidth = 612, PageHeight = 792;  // letter, in points
  // 792 / 66 = 12 points a line.
  constexpr double LinePitch = PageHeight / PrintedPageLines;  // 6 lines to the inch
  constexpr double LeftMargin = 18;
  constexpr double NormalPitch = 72.0 / 10, CompressedPitch = 72.0 / 17;
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), PageWidth, PageHeight);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    error = "cannot write " + path + ": " + cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // Sizes at which one advance of the font is exactly one column of each pitch.
  cairo_set_font_size(cr, 10);
  cairo_text_extents_t m;
  cairo_text_extents(cr, "M", &m);
  // An advance of 6 at size 10 gives 0.6 per point, hence a normal size of 7.2 / 0.6 = 12.
  const double perPoint = m.x_advance > 0 ? m.x_advance / 10 : 0.6;
  const double normalSize = NormalPitch / perPoint, compressedSize = CompressedPitch / perPoint;
  for (const PrintedPage& page : pages) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (size_t row = 0; row < page.lines.size(); ++row) {
      double x = LeftMargin;
      // Row 0 sits at 9.6 points and row 65 at 789.6, just inside the page.
      const double baseline = LinePitch * double(row) + LinePitch * 0.8;
      for (const PrintedChar& c : page.lines[row]) {
        const double pitch = c.compressed ? CompressedPitch : NormalPitch;
        if (c.byte != ' ') {
          std::string glyph;
          AppendUtf8(glyph, Cp437ToUnicode(c.byte));
          cairo_set_font_size(cr, c.compressed ? compressedSize : normalSize);
          cairo_move_to(cr, x, baseline);
          cairo_show_text(cr, glyph.c_str());
        }
        // Advances by the pitch, not by the glyph's own width, so columns stay aligned even if a
        // glyph is wider or narrower.
        x += pitch;
      }
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing writes out the rest of the PDF, so the status is read after it to catch late write
  // errors, and before the surface is destroyed.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = "cannot write " + path + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace tf
