#include "tabulation/main-ULP-2.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "format/format_program.h"
#include "io/key_wait.h"
#include "io/statements.h"
#include "quad/binary128.h"
#include "rt/diagnostics.h"
#include "tabulation/Print_Ulp-3.h"
#include "tabulation/comparison_labels.h"

namespace {

constexpr std::int32_t RESULTS_UNIT = 1;
constexpr std::size_t NAME_LENGTH = 260;

// The range arrays, one per kind: xStart, xEnd, xStep. Zero at the start of
// the run; a value that an answer leaves out keeps what the range before had.
float RANGE4[3] = {};
double RANGE8[3] = {};
quad::Binary128 RANGE16[3] = {};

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

bool IS_ZERO_STEP(std::int32_t kind) {
  static const quad::Binary128 zero{};
  switch (kind) {
    case 8: return RANGE8[2] == 0.0;
    case 16: return quad::eq(RANGE16[2], zero) != 0;
    default: return RANGE4[2] == 0.0f;
  }
}

}  // namespace

void MAIN_ULP() {
  static const auto prompt = format::FormatProgram::parse("(a\\)");
  static const auto prompt_after_blank_line = format::FormatProgram::parse("(/a\\)");
  static const auto name_prompt = format::FormatProgram::parse("(a, \\)");
  static const auto text = format::FormatProgram::parse("(a)");
  static const auto one_character = format::FormatProgram::parse("(a1)");
  static const auto one_digit = format::FormatProgram::parse("(I1)");
  static const auto two_digits = format::FormatProgram::parse("(I2)");
  static const auto closing_line = format::FormatProgram::parse("(<n>('-'))");
  static const auto file_message = format::FormatProgram::parse("(/, a, a)");
  static const auto key_message = format::FormatProgram::parse("(/,a)");

  FILL_COMPARISON_LABELS();

  // The kind. An answer that gives no value (a slash alone) leaves 0, which
  // becomes the default kind like any other invalid answer.
  std::int32_t KIND = 0;
  io::WriteStatement(io::console_output_unit, prompt) << " Input real kind (4;8;16): ";
  io::read_list(io::console_input_unit, {&KIND});
  if (KIND != 4 && KIND != 8 && KIND != 16) {
    KIND = 4;
    io::write_list(io::console_output_unit, {"Invalid kind. Default kind =4 has been chosen."});
  }

  char BASE_NAME[NAME_LENGTH];
  std::memset(BASE_NAME, ' ', sizeof BASE_NAME);
  io::WriteStatement(io::console_output_unit, name_prompt) << "Input file name (NO extension): ";
  io::read_formatted(io::console_input_unit, text, BASE_NAME);

  char KIND_TEXT[2];
  const std::span<char> kind_text(KIND_TEXT, KIND == 16 ? 2 : 1);
  io::write_internal(kind_text, KIND == 16 ? two_digits : one_digit, KIND);

  char FILE_NAME[NAME_LENGTH];
  ASSIGN(FILE_NAME, {TRIMMED(BASE_NAME), "-", std::string_view(kind_text.data(), kind_text.size()), ".rez"});
  io::open_unit(RESULTS_UNIT, std::string_view(FILE_NAME, sizeof FILE_NAME), "unknown");

  io::WriteStatement(RESULTS_UNIT, text) << " Format: x =s*2^E*Semnificand";
  io::write_list(RESULTS_UNIT, {});
  io::write_list(RESULTS_UNIT, {"ULP =2^(E+1-P)"});
  io::write_list(RESULTS_UNIT, {"x1 =x +ULP(x)"});
  io::write_list(RESULTS_UNIT, {"x2 =x +ULP(x)/2."});

  std::int32_t DASH_COUNT = 0;
  char ANSWER[1];
  do {
    io::WriteStatement(io::console_output_unit, prompt) << " Input xStart, xEnd (0=stop), xStep: ";
    switch (KIND) {
      case 8: io::read_list(io::console_input_unit, {&RANGE8[0], &RANGE8[1], &RANGE8[2]}); break;
      case 16: io::read_list(io::console_input_unit, {&RANGE16[0], &RANGE16[1], &RANGE16[2]}); break;
      default: io::read_list(io::console_input_unit, {&RANGE4[0], &RANGE4[1], &RANGE4[2]}); break;
    }
    // The stop looks at the step, the third value (+0 and -0 alike, never a NaN).
    if (IS_ZERO_STEP(KIND)) rt::stop_run();
    switch (KIND) {
      case 8: PRINT_ULP8(RANGE8); DASH_COUNT = 61; break;
      case 16: PRINT_ULP16(RANGE16); DASH_COUNT = 89; break;
      default: PRINT_ULP4(RANGE4); DASH_COUNT = 45; break;
    }
    io::WriteStatement(io::console_output_unit, prompt_after_blank_line) << " Another Range? (Y,y / char):";
    io::read_formatted(io::console_input_unit, one_character, ANSWER);
  } while (ANSWER[0] == 'Y' || ANSWER[0] == 'y');

  io::WriteStatement(RESULTS_UNIT, closing_line, {[&DASH_COUNT] { return DASH_COUNT; }}).end();
  io::WriteStatement(io::console_output_unit, file_message) << "Fisier de rezultate: " << TRIMMED(FILE_NAME);
  io::WriteStatement(io::console_output_unit, key_message) << "Apasa orice tasta";

  // The key that ends the wait is left on the terminal for its next reader.
  while (!KEY_FLAG) {
    io::wait_for_key();
    KEY_FLAG = true;
  }
}
