/*
 * Keeps the bank register as a run of 160-byte records: a header first, then one record for each
 * posted row or cleared line. Reading loads the whole file into a BankRegister and checks every
 * record, so a damaged file yields an error text and no entries. Appending encodes new entries and
 * writes them straight after the ones already held. It works out that place from the register
 * passed in, so the caller must have read the register first and nothing may have been added
 * since.
 */
#include "tfdbank/bank_register.h"

#include <cstring>

#include "ledger/data_files.h"

namespace tf {

namespace {

// Where the fields stand in a record; record 0 is the header.
constexpr size_t KindAt = 0, RowDateAt = 2, RowCentsAt = 8, CheckAt = 16, DescriptionAt = 29, LineDateAt = 110,
                 NumberAt = 116, DebitAt = 118, CreditAt = 125, LineCentsAt = 132, OrdinalAt = 140;
constexpr char HeaderKind = 'H';
constexpr const char* Magic = "BANKREG1";
constexpr uint64_t MaxRegisterBytes = uint64_t(64) << 20;

// Stores the value low byte first whatever the machine's own order: 258 becomes 2, 1 and six zero
// bytes. Going through uint64_t keeps the shifts well defined for negative cents.
void PutInt64(std::span<uint8_t> b, size_t at, int64_t v) {
  for (int i = 0; i < 8; ++i) b[at + size_t(i)] = uint8_t(uint64_t(v) >> (8 * i));
}
int64_t GetInt64(std::span<const uint8_t> b, size_t at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(b[at + size_t(i)]) << (8 * i);
  return int64_t(v);
}

// The bytes not set here stay zero, and ReadBankRegister compares the whole record, so any change
// to this layout makes existing registers unreadable.
RegisterBytes HeaderRecord() {
  RegisterBytes b{};
  b[KindAt] = HeaderKind;
  std::memcpy(b.data() + 2, Magic, 8);
  return b;
}

// The byte at `at` is the text's length. A damaged length would otherwise reach past the field
// into its neighbours.
bool CountedFits(std::span<const uint8_t> b, size_t at, size_t capacity) { return b[at] <= capacity; }

}  // namespace

// Cuts the description just as the register stores it. Without the cut, a row with a 100-byte
// description would never equal its own entry read back from the file.
RowKey KeyOfRow(const StatementRow& row) {
  return {row.date, row.cents, row.checkNumber, row.description.substr(0, RegisterDescriptionLength)};
}

// Counts instead of collecting a set, because two equal rows on one statement are two real
// transactions and both have to be accounted for.
std::map<RowKey, int> BankRegister::CountRows(RegisterKind kind) const {
  std::map<RowKey, int> counts;
  for (const RegisterEntry& e : entries)
    if (e.kind == kind) ++counts[e.row];
  return counts;
}

RegisterBytes EncodeRegisterEntry(const RegisterEntry& e) {
  // Starting from zeros gives the gaps between fields and the record's tail a fixed content.
  RegisterBytes b{};
  b[KindAt] = uint8_t(e.kind);
  PutDate(b, RowDateAt, e.row.date);
  PutInt64(b, RowCentsAt, e.row.cents);
  PutCountedText(b, CheckAt, MaxCheckNumberLength, e.row.checkNumber);
  PutCountedText(b, DescriptionAt, RegisterDescriptionLength, e.row.description);
  PutDate(b, LineDateAt, e.line.date);
  PutInt16(b, NumberAt, e.line.number);
  PutCountedText(b, DebitAt, 6, e.line.debitAccount);
  PutCountedText(b, CreditAt, 6, e.line.creditAccount);
  PutInt64(b, LineCentsAt, e.line.cents);
  PutInt16(b, OrdinalAt, e.line.ordinal);
  return b;
}

// Leaves `e` untouched when it returns false, since every check comes before the first assignment.
// The header's kind is refused here too, so decoding has to start at record 1.
bool DecodeRegisterEntry(std::span<const uint8_t> b, RegisterEntry& e) {
  if (b.size() != BankRegisterRecordSize) return false;
  if (b[KindAt] != uint8_t(RegisterKind::Imported) && b[KindAt] != uint8_t(RegisterKind::Cleared)) return false;
  if (!CountedFits(b, CheckAt, MaxCheckNumberLength) || !CountedFits(b, DescriptionAt, RegisterDescriptionLength) ||
      !CountedFits(b, DebitAt, 6) || !CountedFits(b, CreditAt, 6))
    return false;
  e.kind = RegisterKind(b[KindAt]);
  e.row = {GetDate(b, RowDateAt), GetInt64(b, RowCentsAt), GetCountedText(b, CheckAt, MaxCheckNumberLength),
           GetCountedText(b, DescriptionAt, RegisterDescriptionLength)};
  e.line = {GetDate(b, LineDateAt), GetInt16(b, NumberAt), GetCountedText(b, DebitAt, 6), GetCountedText(b, CreditAt, 6),
            GetInt64(b, LineCentsAt), GetInt16(b, OrdinalAt)};
  return true;
}

std::string BankRegisterName(const Ledger& l) { return l.files.dataDrive + ":" + BankRegisterFileName; }

std::string ReadBankRegister(Ledger& l, BankRegister& reg) {
  Dos& dos = l.con.dos;
  const std::string name = BankRegisterName(l);
  reg.entries.clear();
  FileHandle h;
  const DosResult opened = DosOpen(dos, name, OpenMode::ReadOnly, h);
  // No file yet is a normal start: the register is empty and the result is success.
  if (opened.code == DosFileNotFound) return {};
  if (!opened.ok()) return std::string(BankRegisterFileName) + ": cannot be opened: " + DosResultReason(opened);
  uint64_t size = 0;
  std::string failure;
  std::vector<uint8_t> bytes;
  // A file of zero bytes counts as damaged, because even a register without entries holds its
  // header.
  if (!DosSize(dos, h, size).ok() || size % BankRegisterRecordSize != 0 || size == 0) {
    failure = "is damaged: its length is no whole number of records";
  } else if (size > MaxRegisterBytes) {
    // The size is checked before the buffer is made, so a huge file never causes a huge
    // allocation.
    failure = "is larger than a register grows (64 MiB)";
  } else {
    bytes.resize(size);
    size_t got = 0;
    if (!DosRead(dos, h, 0, bytes, got).ok() || got != size) failure = "cannot be read";
  }
  DosClose(dos, h);
  const RegisterBytes header = HeaderRecord();
  // `failure` is tested first because `bytes` is still empty when an earlier check failed, and the
  // comparison would read past its end.
  if (failure.empty() && !std::equal(header.begin(), header.end(), bytes.begin())) failure = "is damaged: no register header";
  // Starts behind the header: a file of 480 bytes gives entries at 160 and 320. The first bad
  // record ends the loop.
  for (size_t at = BankRegisterRecordSize; failure.empty() && at < bytes.size(); at += BankRegisterRecordSize) {
    RegisterEntry e;
    if (!DecodeRegisterEntry(std::span(bytes).subspan(at, BankRegisterRecordSize), e))
      failure = "is damaged: record " + std::to_string(at / BankRegisterRecordSize) + " cannot be read";
    else
      reg.entries.push_back(std::move(e));
  }
  if (failure.empty()) return {};
  // Drops the entries decoded before the bad record, so a caller never works with part of a
  // register.
  reg.entries.clear();
  return std::string(BankRegisterFileName) + " " + failure + "; nothing was changed";
}

void AppendToBankRegister(Ledger& l, const BankRegister& held, const std::vector<RegisterEntry>& entries) {
  if (entries.empty()) return;
  Dos& dos = l.con.dos;
  const std::string name = BankRegisterName(l);
  // Both tests count: a file holding only its header also has no entries, yet it must be extended
  // and not created again.
  const bool fresh = held.entries.empty() && !FileExists(dos, name);
  std::vector<uint8_t> bytes;
  bytes.reserve((entries.size() + 1) * BankRegisterRecordSize);
  if (fresh) {
    const RegisterBytes header = HeaderRecord();
    bytes.insert(bytes.end(), header.begin(), header.end());
  }
  for (const RegisterEntry& e : entries) {
    const RegisterBytes b = EncodeRegisterEntry(e);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  FileHandle h;
  DosResult r = fresh ? DosCreate(dos, name, h) : DosOpen(dos, name, OpenMode::ReadWrite, h);
  if (!r.ok()) IoErrorFatal(l.con, r.code, name);
  // The 1 stands for the header record: with two entries held, the new ones go to byte 480.
  const uint64_t at = fresh ? 0 : (held.entries.size() + 1) * BankRegisterRecordSize;
  size_t put = 0;
  r = DosWrite(dos, h, at, bytes, put);
  DosClose(dos, h);
  if (!r.ok()) IoErrorFatal(l.con, r.code, name);
  // A write can report success and still store fewer bytes, for instance on a full disk, so the
  // count is checked as well.
  if (put != bytes.size()) IoErrorFatal(l.con, 101, name);
}

}  // namespace tf
