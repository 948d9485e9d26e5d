// The pages of the web view: what each route answers, every part of a page drawn from
// one copy of the books taken in one read (web_books.h). Nothing here changes a file.
#pragma once
#include <memory>
#include <string>

#include "tfdweb/web_request.h"

namespace tf {

struct WebAnswer {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  std::string download;  // a file name, when the answer is to be saved
  // What the page was drawn from, let go once the answer is sent: freeing the records
  // of a large ledger is time the reader need not wait for.
  std::shared_ptr<const void> afterSending;
};

WebAnswer AnswerPage(const std::string& booksDir, const Route& route, const QueryParameters& query);

// Rows a page of the journal or of the chart shows.
constexpr int JournalPageLines = 200;
constexpr int AccountsPageRows = 500;

}  // namespace tf
