// How much of a text read from a file can be written into a field of the
// screen without leaving it. A title in a settings file may hold up to 79
// bytes, TABs among them, while its field on the screen is narrower.
#pragma once

namespace ploxen {

// The number of leading bytes of text that, written with PutText from
// `column` (counted from 1), stay within `width` columns: a two-byte
// character is never cut, a TAB takes the blanks up to the next tab stop, the
// bell, 0x0B and 0x0C take no column, and a byte that moves the cursor back
// or down (BS, LF, CR) or a lead byte without its second byte ends the text.
int BytesWithinField(const char* text, int column, int width);

}  // namespace ploxen
