// The in-place field editors. Each takes the keyboard until a key ends the
// edit, stores the result and returns the code of the last key read. The field
// is (column, row) of its first cell, counted from 1; an attribute of 0 means
// the attribute current at the call.
#pragma once
#include <cstdint>

namespace ploxen {

struct TextScreen;

// A real right-aligned in `width` columns with `decimals` decimals, typed like
// a calculator entry.
int EditReal(TextScreen& screen, double& value, int width, int decimals, int column, int row,
             int attrCode);
// A 16-bit integer right-aligned in `width` columns.
int EditInteger(TextScreen& screen, int16_t& value, int width, int column, int row, int attrCode);
// A zero-terminated Shift-JIS text edited in place; it never grows past
// `maxlen` bytes, which is also the field's width in columns.
int EditText(TextScreen& screen, char* text, int maxlen, int column, int row, int attrCode);

}  // namespace ploxen
