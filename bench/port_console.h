// What the two benchmark ports share: the cursor moved with
// SetConsoleCursorPosition at every move, each text turned into its CP949
// bytes, as the original design stored its texts, and Sleep for every pause.
// Each port says only how the bytes of a text are written.
#pragma once

// Writes length bytes of CP949 text; text[length] is '\0'.
void write_port_text(const char* text, int length);
