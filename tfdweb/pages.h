// The pages of the web view: what each route answers, drawn from one read of the books
// (two for the pages that also print a report). Nothing here changes a file.
#pragma once
#include <string>

#include "tfdweb/web_request.h"

namespace tf {

struct WebAnswer {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  std::string download;  // a file name, when the answer is to be saved
};

WebAnswer AnswerPage(const std::string& booksDir, const Route& route, const QueryParameters& query);

// Rows a page of the journal or of the chart shows.
constexpr int JournalPageLines = 200;
constexpr int AccountsPageRows = 500;

}  // namespace tf
