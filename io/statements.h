// The I/O statements of the program's own routines: formatted and
// list-directed WRITE and READ on a unit, the internal WRITE into a character
// variable, and the OPEN of the results unit. Every failure is reported here
// through the diagnostics (it never returns to the caller).
//
//   static const auto row = format::FormatProgram::parse("(/, 1pE16.7, t22, I<w>, t32, 1pE14.7)");
//   io::WriteStatement(1, row, {[&] { return w; }}) << x << e << u;
// The statement ends at end(), or when it is destroyed without one (the end
// of the full expression for a temporary, as above).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "format/format_program.h"
#include "format/format_walk.h"
#include "io/input_item.h"
#include "io/unit_numbers.h"
#include "quad/binary128.h"

namespace io {

using format::FormatProgram;

// A variable format expression of the writing routine, called when the walk
// reaches it: a small callable (a lambda that captures a few references, as
// [&w] { return w; }) held by value in the expression itself. Holding it needs
// neither the heap nor a copy routine, so a statement binds its expressions
// for the price of a few stores, and keeps them valid for as long as it lives
// whatever happens to the caller's temporaries.
class VariableExpression {
 public:
  VariableExpression() = default;

  template <class Callable>
    requires(!std::is_same_v<std::remove_cvref_t<Callable>, VariableExpression> &&
             std::is_invocable_r_v<std::int32_t, const Callable&>)
  VariableExpression(const Callable& callable) : call_(&call<Callable>) {  // NOLINT: implicit by design
    static_assert(std::is_trivially_copyable_v<Callable> && std::is_trivially_destructible_v<Callable>,
                  "a variable format expression captures by reference or plain values");
    static_assert(sizeof(Callable) <= capacity && alignof(Callable) <= alignof(void*),
                  "a variable format expression captures at most a few references");
    ::new (static_cast<void*>(storage_)) Callable(callable);
  }

  std::int32_t operator()() const { return call_(storage_); }

 private:
  static constexpr std::size_t capacity = 2 * sizeof(void*);

  template <class Callable>
  static std::int32_t call(const unsigned char* storage) {
    return (*std::launder(reinterpret_cast<const Callable*>(storage)))();
  }

  alignas(void*) unsigned char storage_[capacity];
  std::int32_t (*call_)(const unsigned char*) = nullptr;
};

struct Unit;

// One formatted WRITE statement: values are passed one by one and edited as
// the walk reaches their descriptors; end() completes the walk and emits the
// last record. A unit that is not connected is error 30.
class WriteStatement {
 public:
  // At most max_variables expressions; the statement keeps its own copies.
  static constexpr std::size_t max_variables = 4;

  WriteStatement(std::int32_t unit, const FormatProgram& format,
                 std::initializer_list<VariableExpression> variables = {});
  // The walk refers to the program: it must outlive the statement, and is
  // parsed once, never per statement.
  WriteStatement(std::int32_t, const FormatProgram&&, std::initializer_list<VariableExpression> = {}) = delete;
  ~WriteStatement();
  WriteStatement(const WriteStatement&) = delete;
  WriteStatement& operator=(const WriteStatement&) = delete;

  WriteStatement& operator<<(std::string_view value);
  WriteStatement& operator<<(std::int32_t value);
  WriteStatement& operator<<(float value);
  WriteStatement& operator<<(double value);
  WriteStatement& operator<<(const quad::Binary128& value);
  void end();

 private:
  friend struct UnitSink;
  template <class Value>
  void edit_real(const Value& value);

  Unit* unit_;
  format::FormatWalk walk_;
  std::array<VariableExpression, max_variables> variables_;
  std::size_t variable_count_ = 0;
  bool ended_ = false;
};

// List-directed WRITE of character values (none: a record holding one blank).
void write_list(std::int32_t unit, std::initializer_list<std::string_view> values);

// Internal WRITE of one integer into a character variable, blank padded
// (errors 66, 27, reported as unit 0, file "internal file").
void write_internal(std::span<char> variable, const FormatProgram& format, std::int32_t value);

// READ from the console input unit -4 (io/list_input.h has the rules). Each
// statement starts with a new record of standard input; a failure (24 end of
// input, 39 refused read, 59 syntax, 64 conversion, 98 out of memory) ends the
// run, and elements filled before it keep their new values.
//
// List-directed READ: each item is one element to fill, in order.
void read_list(std::int32_t unit, std::initializer_list<InputItem> items);

// Formatted READ with "(a)" or "(a1)" into one character variable: the
// first w characters of the record (w = the variable's length for "(a)"),
// padded with blanks.
void read_formatted(std::int32_t unit, const FormatProgram& format, std::span<char> variable);

// OPEN of unit `unit` on `file_name` (blank padded) with a status word ("unknown").
void open_unit(std::int32_t unit, std::string_view file_name, std::string_view status);

}  // namespace io
