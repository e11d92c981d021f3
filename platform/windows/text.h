// Internal to the Windows implementation: the program's text and the
// system's wide characters. The program's bytes are text in one code page for
// the whole run: UTF-8 when standard input is a console (the console is read
// in its own characters, ReadConsoleW, so that a name in any script arrives
// whole, whatever the console's code page), and otherwise the system's ANSI
// code page, in which the A functions read the bytes of a file or a pipe.
// Whatever the program shows at a console goes there in characters
// (WriteConsoleW), and names reach the file system in characters (the W
// functions).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform::windows {

UINT text_code_page();

// `text` (the program's, or in another code page) in wide characters; empty
// when it is empty or cannot be converted.
std::wstring to_wide(std::string_view text, UINT code_page = text_code_page());
// Back to the program's text (or another code page); empty when it cannot be
// converted.
std::string from_wide(std::wstring_view wide, UINT code_page = text_code_page());

// Whether `handle` is the standard output or error and a console: what is
// written there goes in characters.
bool is_console_output(HANDLE handle);

}  // namespace platform::windows
