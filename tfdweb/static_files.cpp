/*
 * Holds the web view's style sheet, script and icon as constant text. The style sheet's report
 * rules go with the class names AppendReportTable writes (report, page, blank, rule, n), so a name
 * changed in one place must be changed in the other. The header has to be included here: its
 * extern declarations give these constants external linkage, which a const at namespace scope
 * otherwise lacks.
 */
#include "tfdweb/static_files.h"

namespace tf {

const std::string_view StyleSheet = R"(body { font-family: sans-serif; margin: 0 1.5em 2em; color: #222; }
header { border-bottom: 1px solid #999; margin-bottom: 1em; }
h1 { font-size: 1.4em; margin: .6em 0 .2em; }
h2 { font-size: 1.2em; }
nav a { margin-right: 1em; }
p.dates { margin: .2em 0 .5em; }
#changed { background: #ffe9a8; padding: .4em .8em; border: 1px solid #d9a400; }
p.error { color: #a00000; font-weight: bold; }
table { border-collapse: collapse; }
table.data td, table.data th { padding: .15em .6em; border-bottom: 1px solid #ddd; }
table.data th { text-align: left; background: #f0f0f0; }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; }
table.report { font-family: "DejaVu Sans Mono", monospace; font-size: 12px; }
table.report td { white-space: pre; padding: 0 .5ch 0 0; }
table.report tbody.page { border-bottom: 2px dashed #bbb; }
table.report tr.blank td { height: 1em; }
table.report td.rule { color: #555; }
svg.chart { font-size: 12px; font-family: sans-serif; }
svg.chart rect.actual { fill: #2b6cb0; }
svg.chart rect.budget { fill: #a0aec0; }
svg.chart rect.negative { fill: #c53030; }
svg.chart text.label { text-anchor: end; }
svg.chart text.figure { text-anchor: end; }
svg.chart text.group { font-weight: bold; }
form.filter label { margin-right: 1em; }
.pages a { margin-right: .6em; }
p.kept { background: #e6f0ff; padding: .4em .8em; border: 1px solid #2b6cb0; }
)";

// The script needs a data-stamp on the body and an element with id "changed", and does nothing
// without both. It asks again 5 seconds after an unchanged or non-OK answer and 15 seconds after a
// failed fetch. Once the stamp differs it shows the note and stops asking.
const std::string_view PageScript = R"(// Looks every few seconds whether the data files changed since this page was drawn.
(function () {
  var drawn = document.body && document.body.getAttribute('data-stamp');
  var note = document.getElementById('changed');
  if (!drawn || !note) return;
  function look() {
    fetch((document.body.getAttribute('data-base') || '/') + 'stamp', { cache: 'no-store', credentials: 'same-origin' })
      .then(function (r) { return r.ok ? r.text() : drawn; })
      .then(function (now) {
        if (now.trim() !== drawn) { note.hidden = false; } else { setTimeout(look, 5000); }
      })
      .catch(function () { setTimeout(look, 15000); });
  }
  setTimeout(look, 5000);
})();
)";

// Adjacent literals are joined into one string with no line breaks between them.
const std::string_view IconSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect width="16" height="16" fill="#2b6cb0"/>)"
    R"(<rect x="3" y="8" width="2" height="5" fill="#fff"/><rect x="7" y="5" width="2" height="8" fill="#fff"/>)"
    R"(<rect x="11" y="3" width="2" height="10" fill="#fff"/></svg>)";

}  // namespace tf
