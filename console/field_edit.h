// The editing machinery that the text, integer and amount editors share: the field's
// text with its cursor, the editing keys and the field-ending keys.
#pragma once
#include <string>

#include "console/console.h"

namespace tf {

struct FieldText {
  std::string text;
  int p = 0;  // characters before the cursor
  int width = 0;
  int column = 0;
  int row = 0;
};

// Writes the text and underscores for the rest of the width; the cursor goes to its end.
void ShowFieldText(Console& c, FieldText& f);
void PlaceFieldCursor(Console& c, const FieldText& f);
// Inserts at the cursor, moves past the character and redraws from there.
void InsertAtCursor(Console& c, FieldText& f, char ch);
// Deletes the character before the cursor and redraws the rest with one underscore.
void DeleteBeforeCursor(Console& c, FieldText& f);
// Editing keys change the text, terminators advance FieldStep, other keys buzz.
// True when the key ended the field.
bool HandleFieldKey(Console& c, FieldText& f, EditKey key);
// A numeric text that does not convert leaves no sensible value: the program ends.
[[noreturn]] void ConversionErrorFatal(Console& c, int errorPosition, int column, int row);

}  // namespace tf
