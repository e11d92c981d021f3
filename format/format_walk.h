// The walk of a format program for one statement: it runs through control
// entries, acting on them through a sink, and stops at each data edit
// descriptor to let the statement edit (or read) one value. Repeat groups,
// format reversion and the scale factor live here; records and fields belong
// to the sink.
//
// A sink provides:
//   std::int32_t variable(int index);   the value of variable format expression `index`
//   void tab(std::int32_t column);      Tn
//   void literal(std::string_view);     'text'
//   void slash();                       "/"
//   void backslash();                   "\"
//   void reversion();                   values left at the end of the format: new record
//   [[noreturn]] void fail(WalkFailure); the statement fails on its unit
#pragma once

#include <array>
#include <cstdint>

#include "format/format_program.h"

namespace format {

// Why a walk cannot go on.
enum class WalkFailure {
  expression_value,    // a variable repeat count below 1 with values left, a width or column out of range
  no_data_descriptor,  // values left at the end of a format without data edit descriptors
};

class FormatWalk {
 public:
  static constexpr int max_groups = 7;  // the outer pair is not a group entry

  explicit FormatWalk(const FormatProgram& program) : entries_(program.entries().data()),
      reversion_has_data_(program.reversion_has_data()) {}

  // Advances to the next data edit descriptor. With a value left, returns its
  // entry with width() and digits() evaluated; without one, carries out the
  // control descriptors up to the next data descriptor or the end of the
  // format and returns nullptr: the walk has ended.
  template <class Sink>
  const FormatEntry* next(Sink& sink, bool value_left) {
    if (repeat_left_ > 0) {
      if (!value_left) return nullptr;
      --repeat_left_;
      evaluate_field(sink, *current_);
      return current_;
    }
    // The position is kept in a local while the sink acts: the sink's calls
    // cannot touch it there, so it stays in a register through the loop.
    std::int32_t index = index_;
    for (;;) {
      const FormatEntry& e = entries_[index];
      switch (e.kind) {
        case EntryKind::group_begin: {
          const std::int32_t count = evaluate(sink, e.repeat);
          if (count < 1) {
            if (value_left) sink.fail(WalkFailure::expression_value);
            index = e.match + 1;  // nothing left to write: the group is skipped
            break;
          }
          if (depth_ == 0) reversion_ = index;
          groups_[depth_++] = {index, count - 1};
          ++index;
          break;
        }
        case EntryKind::group_end: {
          // A group that neither writes nor evaluates anything is closed
          // after its first trip, whatever its count: the walk never spends
          // long between two actions of the sink.
          OpenGroup& group = groups_[depth_ - 1];
          if (group.left > 0 && !e.inert) {
            --group.left;
            index = group.begin + 1;
          } else {
            --depth_;
            ++index;
          }
          break;
        }
        case EntryKind::scale:
          scale_ = evaluate(sink, e.number);
          ++index;
          break;
        case EntryKind::tab: {
          const std::int32_t column = evaluate(sink, e.number);
          if (column < 1) sink.fail(WalkFailure::expression_value);
          sink.tab(column);
          ++index;
          break;
        }
        case EntryKind::slash:
          sink.slash();
          ++index;
          break;
        case EntryKind::backslash:
          sink.backslash();
          ++index;
          break;
        case EntryKind::literal:
          sink.literal(e.text);
          ++index;
          break;
        case EntryKind::format_end:
          if (!value_left) {
            index_ = index;
            return nullptr;
          }
          // Reversion repeats a part that must hold a data descriptor,
          // otherwise the values could never be placed.
          if (!data_met_ || !reversion_has_data_) sink.fail(WalkFailure::no_data_descriptor);
          sink.reversion();
          index = reversion_;
          break;
        default: {  // data edit descriptor
          index_ = index;
          if (!value_left) return nullptr;
          const std::int32_t count = evaluate(sink, e.repeat);
          if (count < 1) sink.fail(WalkFailure::expression_value);
          repeat_left_ = count - 1;
          current_ = &e;
          index_ = index + 1;
          data_met_ = true;
          evaluate_field(sink, e);
          return current_;
        }
      }
    }
  }

  std::int32_t width() const { return width_; }    // w of the data descriptor just reached
  std::int32_t digits() const { return digits_; }  // d of E and D, m of I
  std::int32_t scale() const { return scale_; }    // scale factor of the last kP

 private:
  struct OpenGroup {
    std::int32_t begin;  // index of the group's begin entry
    std::int32_t left;   // repetitions still to do
  };

  template <class Sink>
  static std::int32_t evaluate(Sink& sink, const FormatNumber& n) {
    return n.is_variable() ? sink.variable(n.variable) : n.value;
  }

  template <class Sink>
  void evaluate_field(Sink& sink, const FormatEntry& e) {
    constexpr std::int32_t max_field = 32767;
    width_ = evaluate(sink, e.width);
    if (width_ < 0 || width_ > max_field) sink.fail(WalkFailure::expression_value);
    digits_ = evaluate(sink, e.digits);
    if (digits_ < 0 || digits_ > max_field) sink.fail(WalkFailure::expression_value);
  }

  const FormatEntry* entries_;
  bool reversion_has_data_;
  std::int32_t index_ = 0;
  std::int32_t reversion_ = 0;
  std::array<OpenGroup, max_groups> groups_;  // [0, depth_) hold the open groups
  int depth_ = 0;
  std::int32_t scale_ = 0;
  bool data_met_ = false;
  const FormatEntry* current_ = nullptr;
  std::int32_t repeat_left_ = 0;
  std::int32_t width_ = 0;
  std::int32_t digits_ = 0;
};

}  // namespace format
