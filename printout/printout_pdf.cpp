// The pages as a PDF, drawn with cairo (the reader of the pages is printout.cpp's).
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/dos/cp437.h"
#include "platform/dos/screen.h"
#include "platform/host/output_check.h"
#include "printout/printout.h"

namespace tf {

// The printed page is laid out in its own units (points of a page 11 inches high:
// 12 a line, 7.2 a normal column), then scaled into the sheet within its margins.
struct PdfPrintout::Drawing {
  static constexpr double LinePitch = 72.0 / 6;
  static constexpr double NormalPitch = 72.0 / 10, CompressedPitch = 72.0 / 17;
  static constexpr double Scale = (PdfPageHeight - 2 * PdfMargin) / (PrintedPageLines * LinePitch);

  std::FILE* out = nullptr;
  int writeError = 0;  // errno of the first write to `out` that failed
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  double normalSize = 12, compressedSize = 7;
  std::array<unsigned long, 256> glyphOf{};  // code page 437 byte to the font's glyph
  std::vector<cairo_glyph_t> run;

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    Drawing& d = *static_cast<Drawing*>(closure);
    if (d.writeError != 0) return CAIRO_STATUS_WRITE_ERROR;
    if (WriteAll(d.out, std::string_view(reinterpret_cast<const char*>(data), length))) return CAIRO_STATUS_SUCCESS;
    d.writeError = errno != 0 ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }

  void Start() {
    surface = cairo_pdf_surface_create_for_stream(Write, this, PdfPageWidth, PdfPageHeight);
    cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Sizes at which one advance of the font is exactly one column of each pitch.
    cairo_set_font_size(cr, 10);
    cairo_text_extents_t m;
    cairo_text_extents(cr, "M", &m);
    const double perPoint = m.x_advance > 0 ? m.x_advance / 10 : 0.6;
    normalSize = NormalPitch / perPoint;
    compressedSize = CompressedPitch / perPoint;
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    for (int byte = 32; byte < 256; ++byte) {
      std::string utf8;
      AppendUtf8(utf8, Cp437ToUnicode(uint8_t(byte)));
      cairo_glyph_t* glyphs = nullptr;
      int count = 0;
      if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.data(), int(utf8.size()), &glyphs, &count, nullptr,
                                           nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
          count > 0) {
        glyphOf[size_t(byte)] = glyphs[0].index;
      }
      cairo_glyph_free(glyphs);
    }
    cairo_translate(cr, (PdfPageWidth - 80 * NormalPitch * Scale) / 2, PdfMargin);
    cairo_scale(cr, Scale, Scale);
    cairo_set_source_rgb(cr, 0, 0, 0);
  }

  void ShowRun(bool compressed) {
    if (run.empty()) return;
    cairo_set_font_size(cr, compressed ? compressedSize : normalSize);
    cairo_show_glyphs(cr, run.data(), int(run.size()));
    run.clear();
  }

  // One line's characters, a run of glyphs for each stretch of one pitch.
  void DrawLine(const PrintedLine& line, double baseline) {
    double x = 0;
    bool compressed = !line.empty() && line.front().compressed;
    for (const PrintedChar& c : line) {
      if (c.compressed != compressed) {
        ShowRun(compressed);
        compressed = c.compressed;
      }
      if (c.byte != ' ') run.push_back(cairo_glyph_t{glyphOf[c.byte], x, baseline});
      x += c.compressed ? CompressedPitch : NormalPitch;
    }
    ShowRun(compressed);
  }
};

PdfPrintout::PdfPrintout(std::FILE* out) : drawing_(std::make_unique<Drawing>()) {
  drawing_->out = out;
  drawing_->Start();
}

PdfPrintout::~PdfPrintout() {
  cairo_destroy(drawing_->cr);
  cairo_surface_destroy(drawing_->surface);
}

void PdfPrintout::AddPage(const PrintedPage& page) {
  Drawing& d = *drawing_;
  if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) return;  // Finish tells
  for (size_t row = 0; row < page.lines.size(); ++row) {
    d.DrawLine(page.lines[row], Drawing::LinePitch * (double(row) + 0.8));
  }
  cairo_show_page(d.cr);
}

bool PdfPrintout::Finish(std::string& error) {
  Drawing& d = *drawing_;
  cairo_surface_finish(d.surface);
  const cairo_status_t status = cairo_surface_status(d.surface);
  if (d.writeError != 0) {
    error = std::strerror(d.writeError);
    return false;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

namespace {

// The font caches go before the end, so a leak checker sees nothing left behind.
void ForgetFonts() {
  cairo_debug_reset_static_data();
  FcFini();
}

bool DrawPdf(std::FILE* out, std::string& error, const std::function<void(PrintoutReader&)>& feed) {
  PdfPrintout pdf(out);
  PrintoutReader reader([&](const PrintedPage& page) { pdf.AddPage(page); });
  feed(reader);
  return pdf.Finish(error);
}

}  // namespace

bool WritePdfAndClose(std::FILE* out, std::string_view program, std::string_view what,
                      const std::function<void(PrintoutReader&)>& feed) {
  std::string error;
  const bool finished = DrawPdf(out, error, feed);
  bool written = false;
  if (finished) {
    written = CloseOutput(out, program, what);
  } else {
    ReportOutputFailure(program, what, error);
    std::fclose(out);
  }
  ForgetFonts();
  return written;
}

bool WritePdf(std::FILE* out, std::string_view program, std::string_view what,
              const std::function<void(PrintoutReader&)>& feed) {
  std::string error;
  const bool finished = DrawPdf(out, error, feed);
  if (!finished) ReportOutputFailure(program, what, error);
  ForgetFonts();
  return finished;
}

}  // namespace tf
