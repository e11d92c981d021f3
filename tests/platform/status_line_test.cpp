// The status line's pure parts, checked on a model of the screen: which text
// a window's width takes, and the bytes that take the line back, which must
// leave the screen (and the cursor) as they would be had the line never been
// drawn, whatever was typed meanwhile and however the window was resized.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/status_line.h"
#include "support/terminal_window.h"

namespace {

using platform::status_line::Typed;

TEST(StatusLineText, TheLongestTextThatStaysOffTheLastColumn) {
  const std::string_view choices[] = {std::string_view("twenty-one characters"), "nineteen characters",
                                      "eighteen character"};
  const struct {
    int columns;
    std::string_view text;
  } cases[] = {
      {22, "twenty-one characters"}, {21, "nineteen characters"}, {20, "nineteen characters"},
      {19, ""},  // narrower than the narrowest window that gets a line
      {0, ""},   // a width the terminal does not tell
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::status_line::fitting_text(choices, c.columns), c.text) << c.columns << " columns";
  }
  // A window that no text fits gets none, never one that reaches its last column.
  const std::string_view too_long[] = {std::string_view("a text of twenty-four..")};
  EXPECT_EQ(platform::status_line::fitting_text(too_long, 23), "");
  EXPECT_EQ(platform::status_line::fitting_text(too_long, 24), too_long[0]);
}

// The screen after the dialog's last line, a status line drawn under it in a
// window `columns` wide, then `resized` to another width (0: none), `echo`
// (what the terminal showed of the keys typed), the take-back, and a mark
// where the cursor then stands; against the same without the line.
struct TakeBack {
  const char* what;
  int columns;
  int resized;
  std::string echo;
  Typed typed;
};

TEST(StatusLineTakeBack, LeavesTheScreenAndTheCursorAsWithNoLine) {
  const std::string dialog = " Input xStart, xEnd (0=stop), xStep: 1 2000000000 1\r\n";
  const std::string line = "  609861 of 2000000000 rows (0%), 121972 rows/s, 4:33:11 left";
  const std::string typed_line(70, 'w');
  const TakeBack cases[] = {
      {"nothing typed", 80, 0, "", {}},
      {"a key", 80, 0, "y", {0, true}},
      {"a few keys", 80, 0, "yes", {0, true}},
      {"Enter", 80, 0, "\r\n", {1, false}},
      {"a word and Enter", 80, 0, "no\r\n", {3, false}},
      {"a line longer than the status line", 80, 0, typed_line + "\r\n", {71, false}},
      {"the interrupt key's echo", 80, 0, "^C", {}},
      {"narrowed below 20 columns", 80, 18, "", {}},
      {"narrowed so that the line wraps onto two rows", 80, 40, "", {}},
      {"narrowed, then a key", 80, 25, "y", {0, true}},
      {"widened", 40, 100, "", {}},
  };
  for (const TakeBack& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = line.substr(0, static_cast<std::size_t>(c.columns - 1));
    const std::string drawn = dialog + std::string(platform::status_line::drawn_on_terminal(text));
    std::vector<test::Resize> resized, resized_without;
    if (c.resized != 0) {
      resized.push_back({drawn.size(), c.resized});
      resized_without.push_back({dialog.size(), c.resized});
    }
    const int now = c.resized != 0 ? c.resized : c.columns;
    const std::string with_line =
        drawn + c.echo +
        platform::status_line::taken_back_after(static_cast<int>(text.size()), now, c.typed) + "#";
    const std::string without_line = dialog + c.echo + "#";
    EXPECT_EQ(test::screen_of(with_line, c.columns, resized), test::screen_of(without_line, c.columns, resized_without))
        << with_line;
  }
}

}  // namespace
