// The console toolkit of the ledger programs: positioned writing, colours, tones,
// the key reader and the field editors with their FieldStep protocol.
// Positions are 1-based, column first, row second. Texts are code page 437 bytes.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "store/records.h"

namespace tf {

using EditKey = uint8_t;
constexpr int16_t FieldEscape = 32767;
constexpr uint8_t Unanswered = 128;

// Translated edit keys.
enum : EditKey {
  KeyHome = 1, KeyRight = 4, KeyUp = 5, KeyEndOfText = 6, KeyDel = 7, KeyBackspace = 8,
  KeyEnter = 13, KeyLeft = 19, KeyDown = 24, KeyClear = 25, KeyEsc = 27,
};

// Toolkit state for a whole run.
struct Console {
  explicit Console(Dos& d) : dos(d) {}
  Dos& dos;
  int16_t fieldStep = 1;
  int16_t previousFieldStep = 1;
  int16_t screenStep = 1;
  std::bitset<256> terminatorKeys;  // 5, 13, 24, 27 once set up
  int16_t backgroundColour = 1;
  int16_t textColour = 7;
  bool monochrome = false;
  uint16_t videoSegment = 0xB800;
};

// Output.
void WriteAt(Console& c, std::string_view text, int column, int row);
void ClearLineFrom(Console& c, int column, int row);
void ClearScreen(Console& c);
void WriteIntAt(Console& c, int16_t value, int width, int column, int row);
void WriteAmountAt(Console& c, Real6 value, int width, int decimals, int column, int row);
void ShowYesNo(Console& c, uint8_t flag, int column, int row);
void ShowError(Console& c, std::string_view message);
void PauseForSpace(Console& c);
void PauseOrGoBack(Console& c);
// An I/O error on a plain file that no dialog expects: "Runtime error N: I/O error on
// FILE" on row 24, the error beep, and the program ends with status N, as the run-time
// library ended it.
[[noreturn]] void IoErrorFatal(Console& c, int code, std::string_view fileName);

// The critical-error window on the platform's hook (the last step of toolkit
// start-up, after DetectDisplay); the Console must outlive the run. Enter retries the
// failed operation with the screen as it was; Esc runs the hang-up hooks, so the open
// files are closed as far as the failing device lets them, and ends with status 0.
void InstallCriticalErrorHandler(Console& c);
std::string_view CriticalErrorMessage(int code);  // by DOS critical-error code

// Colour and display.
void DetectDisplay(Console& c);
void ApplyColours(Console& c);
void ReverseVideo(Console& c);
void NormalVideo(Console& c);
void EmphasisOn(Console& c);
void EmphasisOff(Console& c);
void SetStandardTerminators(Console& c);  // up, Enter, down, Esc

// Tones.
void Tone(Console& c, int frequency, int milliseconds);
void ErrorBeep(Console& c);
void InvalidKeyBuzz(Console& c);
void AttentionChirp(Console& c, int times);
void Bell(Console& c);  // character 7 on the screen: the BIOS beep

// Input and navigation.
EditKey ReadEditKey(Console& c);
void AdvanceFieldStep(Console& c, EditKey key);
void AdvanceScreenStep(Console& c);
void EditText(Console& c, std::string& text, int width, int column, int row);
void EditInteger(Console& c, int16_t& value, int width, int column, int row);
void EditAmount(Console& c, Real6& value, int width, int decimals, int column, int row);
void EditYesNo(Console& c, uint8_t& flag, int column, int row);
void AskYesNo(Console& c, uint8_t& flag, int column, int row);
inline void SetUnanswered(uint8_t& flag) { flag = Unanswered; }
inline bool IsAnswered(uint8_t flag) { return flag != Unanswered; }

// Text and number helpers.
std::string RepeatChar(char ch, int n);
std::string PadRight(std::string_view text, char ch, int width);
std::string RemoveAllChar(std::string_view text, char ch);
std::string TrimLeadingChar(std::string_view text, char ch);
std::string TrimTrailingChar(std::string_view text, char ch);
std::string CentreText(std::string_view text, int width);
std::string PadWithSpaces(std::string_view text, int n);
std::string UpperText(std::string_view text);
std::string IntToText(long value);
// Pascal's Str(value:width:decimals): fixed point, right-aligned in the width.
std::string FixedText(double value, int width, int decimals);
std::string FormatThousands(Real6 value, int width, int decimals);
// The same in `room`, for an amount of the usual size (empty for any other, which only
// FormatThousands prints): a report places its figures by the hundred thousand.
using ThousandsRoom = std::array<char, 48>;
std::string_view FormatThousandsInto(Real6 value, int decimals, ThousandsRoom& room);
// The amount in whole cents as FormatThousands prints it with two decimals (a whole
// number held in a double: exact up to 2^53 cents, and no overflow for any real).
double PrintedCents(Real6 amount);
// A total of money amounts that does not drift with their number: each amount counts
// as the cents it prints as, and the cents add exactly. A total becomes a six-byte
// real only where it is printed or stored.
class AmountSum {
 public:
  AmountSum() = default;
  explicit AmountSum(Real6 amount) { *this += amount; }
  AmountSum& operator+=(Real6 amount);
  AmountSum& operator-=(Real6 amount);
  AmountSum& operator+=(AmountSum b) {
    cents_ += b.cents_;
    return *this;
  }
  AmountSum& operator-=(AmountSum b) {
    cents_ -= b.cents_;
    return *this;
  }
  friend AmountSum operator+(AmountSum a, AmountSum b) { return a += b; }
  friend AmountSum operator-(AmountSum a, AmountSum b) { return a -= b; }
  AmountSum operator-() const { return AmountSum() -= *this; }
  Real6 amount() const;
  double cents() const { return cents_; }

 private:
  double cents_ = 0.0;
};
bool AmountsEqual(Real6 a, Real6 b);
bool AmountGreater(Real6 a, Real6 b);
inline void SetFlagBit(uint8_t& flags, int bit) { flags = uint8_t(flags | (1u << bit)); }
inline void ClearFlagBit(uint8_t& flags, int bit) { flags = uint8_t(flags & ~(1u << bit)); }
inline bool FlagBitSet(uint8_t flags, int bit) { return (flags >> bit) & 1u; }
char CurrentDriveLetter(Console& c);

}  // namespace tf
