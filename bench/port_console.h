// What the two benchmark ports share. The cursor moves with
// SetConsoleCursorPosition at every move. Each text is turned into its CP949
// bytes, as the original design stored its texts. Every pause is a Sleep.
// Each port says only how the bytes of a text are written.
#pragma once

// Writes length bytes of CP949 text; text[length] is '\0'.
void write_port_text(const char* text, int length);
