#include "tabulation/main-ULP-2.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "format/format_program.h"
#include "io/key_wait.h"
#include "io/statements.h"
#include "quad/arithmetic.h"
#include "rt/diagnostics.h"
#include "tabulation/Print_Ulp-3.h"
#include "tabulation/comparison_labels.h"
#include "tabulation/kinds.h"

namespace {

constexpr std::size_t NAME_LENGTH = 260;

bool KEY_FLAG = false;

void FILL_COMPARISON_LABELS() {
  const std::string_view texts[6] = {"x1 >x", "x2 >x", "x1 =x", "x2 =x", "x1 <x", "x2 <x"};
  for (int i = 0; i < 6; ++i) std::memcpy(COMPARISON_LABELS[i], texts[i].data(), LABEL_LENGTH);
}

// A character value without its trailing blanks (only the blank counts).
std::string_view TRIMMED(std::span<const char> text) {
  std::string_view s(text.data(), text.size());
  const auto last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

// Assignment to a character variable: cut at its length, blank padded.
void ASSIGN(std::span<char> variable, std::initializer_list<std::string_view> parts) {
  std::size_t at = 0;
  for (std::string_view part : parts) {
    const std::size_t n = std::min(part.size(), variable.size() - at);
    std::copy_n(part.data(), n, variable.data() + at);
    at += n;
  }
  std::fill(variable.begin() + static_cast<std::ptrdiff_t>(at), variable.end(), ' ');
}

// The dialog's formats, parsed once.
struct DialogFormats {
  format::FormatProgram prompt = format::FormatProgram::parse("(a\\)");
  format::FormatProgram prompt_after_blank_line = format::FormatProgram::parse("(/a\\)");
  format::FormatProgram name_prompt = format::FormatProgram::parse("(a, \\)");
  format::FormatProgram text = format::FormatProgram::parse("(a)");
  format::FormatProgram one_character = format::FormatProgram::parse("(a1)");
  format::FormatProgram one_digit = format::FormatProgram::parse("(I1)");
  format::FormatProgram two_digits = format::FormatProgram::parse("(I2)");
  format::FormatProgram closing_line = format::FormatProgram::parse("(<n>('-'))");
  format::FormatProgram file_message = format::FormatProgram::parse("(/, a, a)");
  format::FormatProgram key_message = format::FormatProgram::parse("(/,a)");
};

const DialogFormats& FORMATS() {
  static const DialogFormats formats;
  return formats;
}

// The range loop of a kind, with the tabulation routine of the kind: ranges
// until the answer is not Y or y; a zero step (+0 and -0 alike, never a NaN)
// ends the run at once. Inlined into the main program, so that a traceback
// shows MAIN_ULP with the line of the statement at work.
template <class Real>
[[gnu::always_inline]] inline std::int32_t RANGES(void (&PRINT_ULP)(const Real (&)[3])) {
  const DialogFormats& f = FORMATS();
  Real (&range)[3] = RANGE<Real>;
  char ANSWER[1];
  do {
    io::WriteStatement(io::console_output_unit, f.prompt) << " Input xStart, xEnd (0=stop), xStep: ";
    io::read_list(io::console_input_unit, {&range[0], &range[1], &range[2]});
    if (quad::eq(range[2], Real{})) rt::stop_run();
    PRINT_ULP(range);
    io::WriteStatement(io::console_output_unit, f.prompt_after_blank_line) << " Another Range? (Y,y / char):";
    io::read_formatted(io::console_input_unit, f.one_character, ANSWER);
  } while (ANSWER[0] == 'Y' || ANSWER[0] == 'y');
  return KIND_DESCRIPTION<Real>::DASH_COUNT;
}

}  // namespace

void MAIN_ULP() {
  const DialogFormats& f = FORMATS();

  FILL_COMPARISON_LABELS();

  // The kind. An answer that gives no value (a slash alone) leaves 0, which
  // becomes the default kind like any other invalid answer.
  std::int32_t KIND = 0;
  io::WriteStatement(io::console_output_unit, f.prompt) << " Input real kind (4;8;16): ";
  io::read_list(io::console_input_unit, {&KIND});
  if (KIND != 4 && KIND != 8 && KIND != 16) {
    KIND = 4;
    io::write_list(io::console_output_unit, {"Invalid kind. Default kind =4 has been chosen."});
  }

  char BASE_NAME[NAME_LENGTH];
  std::memset(BASE_NAME, ' ', sizeof BASE_NAME);
  io::WriteStatement(io::console_output_unit, f.name_prompt) << "Input file name (NO extension): ";
  io::read_formatted(io::console_input_unit, f.text, BASE_NAME);

  char KIND_TEXT[2];
  const std::span<char> kind_text(KIND_TEXT, KIND == 16 ? 2 : 1);
  io::write_internal(kind_text, KIND == 16 ? f.two_digits : f.one_digit, KIND);

  char FILE_NAME[NAME_LENGTH];
  ASSIGN(FILE_NAME, {TRIMMED(BASE_NAME), "-", std::string_view(kind_text.data(), kind_text.size()), ".rez"});
  io::open_unit(RESULTS_UNIT, std::string_view(FILE_NAME, sizeof FILE_NAME), "unknown");

  io::WriteStatement(RESULTS_UNIT, f.text) << " Format: x =s*2^E*Semnificand";
  io::write_list(RESULTS_UNIT, {});
  io::write_list(RESULTS_UNIT, {"ULP =2^(E+1-P)"});
  io::write_list(RESULTS_UNIT, {"x1 =x +ULP(x)"});
  io::write_list(RESULTS_UNIT, {"x2 =x +ULP(x)/2."});

  const std::int32_t DASH_COUNT = KIND == KIND_DESCRIPTION<double>::KIND            ? RANGES(PRINT_ULP8)
                                 : KIND == KIND_DESCRIPTION<quad::Binary128>::KIND ? RANGES(PRINT_ULP16)
                                                                                   : RANGES(PRINT_ULP4);

  io::WriteStatement(RESULTS_UNIT, f.closing_line, {[&DASH_COUNT] { return DASH_COUNT; }}).end();
  io::WriteStatement(io::console_output_unit, f.file_message) << "Fisier de rezultate: " << TRIMMED(FILE_NAME);
  io::WriteStatement(io::console_output_unit, f.key_message) << "Apasa orice tasta";

  // The key that ends the wait is left on the terminal for its next reader.
  while (!KEY_FLAG) {
    io::wait_for_key();
    KEY_FLAG = true;
  }
}
