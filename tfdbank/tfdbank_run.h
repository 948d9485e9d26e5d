// tfdbank's two commands on the books of a drive: the import of a statement (its preview,
// and with `post` the posting) and the reconciliation of a month. Both are writers: they
// hold the ledger's writer's lock for their run, as tfd does.
#pragma once
#include <optional>
#include <string>

#include "platform/dos/dos.h"
#include "tfdbank/bank_rules.h"
#include "tfdbank/statement.h"

namespace tf {

struct BankRun {
  int status = 0;           // 0 done; 2 refused, nothing written; N a run-time error N
  std::string output;       // for standard output: the preview, what was posted
  std::string failure;      // for standard error, when the status is not 0
  bool changeUndone = false;  // a change that a crash interrupted was undone first
};

struct ImportRequest {
  const Statement& statement;
  const BankRules& rules;
  bool post = false;
};
BankRun RunBankImport(Dos& dos, const ImportRequest& request, char driveLetter = 'C');

struct ReconcileRequest {
  const Statement& statement;
  const BankRules& rules;
  std::string statementName;
  std::optional<int64_t> endingBalance;  // cents; else the statement's own
};
// The report goes to the machine's printer as one job; `output` holds its summary.
BankRun RunBankReconcile(Dos& dos, const ReconcileRequest& request, char driveLetter = 'C');

}  // namespace tf
