// The program's text and the system's wide characters.
#include "platform/windows/text.h"

#include "platform/platform.h"
#include "platform/windows/handles.h"

namespace platform::windows {

// The code page is chosen once, at the first call, from whether standard input is a console at
// that moment. Every later call returns the same value for the rest of the run.
UINT text_code_page() {
  static const UINT code_page = is_terminal(standard_input()) ? CP_UTF8 : CP_ACP;
  return code_page;
}

std::wstring to_wide(std::string_view text, UINT code_page) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // A null buffer asks for the number of wide characters needed. The second call must fill exactly
  // that many, or the result is empty. So a failed conversion looks the same as empty input.
  const int length = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), length) != length) return {};
  return wide;
}

std::string from_wide(std::wstring_view wide, UINT code_page) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(code_page, 0, wide.data(), size, text.data(), length, nullptr, nullptr) != length) return {};
  return text;
}

bool is_console_output(HANDLE handle) {
  // Both handles are fixed at the first call, with nullptr standing for a stream that is not a
  // console. The null test on the handle keeps a null argument from matching that.
  static const HANDLE output = is_terminal(standard_output()) ? win_handle(standard_output()) : nullptr;
  static const HANDLE error = is_terminal(standard_error()) ? win_handle(standard_error()) : nullptr;
  return handle != nullptr && (handle == output || handle == error);
}

}  // namespace platform::windows
