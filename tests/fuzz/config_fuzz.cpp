// CONFIG.TFD, mutated, read by TFD's start-up on a colour and on a monochrome display
// beside the sample ledger. Whatever the bytes, the start-up goes on with what it can
// use (colours out of range leave the defaults, a drive that is no letter is asked
// again) and, once the drive is settled, writes a sound CONFIG.TFD in its place:
// colours in range, the drive, zeros.
#include "ledger/data_files.h"
#include "tests/fuzz/fuzz_machine.h"

namespace tf {
namespace {

void RequireSoundConfig(FuzzFolder& folder, const std::string& before) {
  const std::string after = folder.Bytes("CONFIG.TFD");
  if (after == before) return;
  Require(after.size() == ConfigRecordSize, "a CONFIG.TFD written is one whole record");
  const ConfigRecord c = DecodeConfigRecord(std::span(reinterpret_cast<const uint8_t*>(after.data()), after.size()));
  Require(c.backgroundColour >= 0 && c.backgroundColour <= 7 && c.textColour >= 0 && c.textColour <= 15,
          "a CONFIG.TFD written holds colours in range");
  Require(c.dataDrive.size() == 1 && c.dataDrive[0] >= 'A' && c.dataDrive[0] <= 'Z',
          "a CONFIG.TFD written names a drive letter");
  Require(after.find_first_not_of('\0', 6) == std::string::npos, "a CONFIG.TFD written ends in zeros");
}

// Title, the drive proposed, the date proposed: the main menu on a sound ledger.
void StartTfd(FuzzFolder& folder, std::span<const uint8_t> config, bool monochrome) {
  PutSampleLedger(folder, "CONFIG.TFD", config);
  FuzzMachine m(folder, " {ENTER}{ENTER}");
  HeadlessDisplay display(monochrome);
  m.dos.display = &display;
  RunInput([&] { RunTfd(m.dos); });
  for (const char* kept : {"LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"})
    Require(folder.Writes(kept) == 0, "the start-up writes only SCR.TFD and CONFIG.TFD");
  RequireSoundConfig(folder, std::string(reinterpret_cast<const char*>(config.data()), config.size()));
}

}  // namespace
}  // namespace tf

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tf;
  static FuzzFolder folder;
  StartTfd(folder, std::span<const uint8_t>(data, size), false);
  StartTfd(folder, std::span<const uint8_t>(data, size), true);
  return 0;
}
