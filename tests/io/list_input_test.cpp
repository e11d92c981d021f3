// The list-directed and A-field reads on typed lines, through the real record
// reader over an in-memory file. Expected reals come from the C library's
// conversions and libquadmath (test-only oracles), compared bit for bit.
#include "io/list_input.h"

#include <gtest/gtest.h>
#include <quadmath.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quad/real_format.h"

namespace {

using io::InputFailure;
using quad::Binary128;

// The text typed at the console, as a regular file that the reader reads
// through a descriptor of its own.
class TypedInput {
 public:
  explicit TypedInput(const std::string& text) : fd_(memfd_create("typed-input", 0)) {
    if (fd_ < 0 || write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        lseek(fd_, 0, SEEK_SET) != 0) {
      ADD_FAILURE() << "cannot prepare the input";
    }
  }
  ~TypedInput() { close(fd_); }
  TypedInput(const TypedInput&) = delete;
  TypedInput& operator=(const TypedInput&) = delete;
  io::RecordReader& reader() { return reader_; }

 private:
  int fd_;
  io::RecordReader reader_{fd_};
};

// An expected element: a decimal text for the oracle, or "u" for unchanged.
constexpr const char* unchanged = "u";
constexpr std::int32_t kind_before = 99;
constexpr const char* range_before = "-7.25";

template <class Real>
typename quad::RealFormat<Real>::Bits oracle_bits(const std::string& text) {
  using F = quad::RealFormat<Real>;
  using L = quad::RealLayout<Real>;
  if (text == "+nan" || text == "-nan") return L::quiet_nan | (text[0] == '-' ? L::sign_mask : 0);
  const char* t = text == unchanged ? range_before : text.c_str();
  if constexpr (std::is_same_v<Real, float>) {
    return F::to_bits(std::strtof(t, nullptr));
  } else if constexpr (std::is_same_v<Real, double>) {
    return F::to_bits(std::strtod(t, nullptr));
  } else {
    const __float128 q = strtoflt128(t, nullptr);
    Binary128 b;
    std::memcpy(&b, &q, sizeof b);
    return F::to_bits(b);
  }
}

struct KindCase {
  const char* input;
  const char* expected;  // the integer, or "u"
  InputFailure failure;
};

// The real-kind question: one integer element.
TEST(ListInput, KindAnswers) {
  const KindCase cases[] = {
      {"8\n", "8", InputFailure::none},
      {"+8\n", "8", InputFailure::none},
      {"08\n", "8", InputFailure::none},
      {"8.9\n", "8", InputFailure::none},
      {"-8.9\n", "-8", InputFailure::none},
      {"8e0\n", "8", InputFailure::none},
      {"16.0\n", "16", InputFailure::none},
      {"-4\n", "-4", InputFailure::none},
      {"8 16\n", "8", InputFailure::none},
      {"8 abc\n", "8", InputFailure::none},  // the rest of the record is not examined
      {"8abc\n", unchanged, InputFailure::syntax},
      {"abc\n", unchanged, InputFailure::syntax},
      {"T\n", unchanged, InputFailure::conversion},
      {".false.\n", unchanged, InputFailure::conversion},
      {"'8'\n", unchanged, InputFailure::conversion},
      {"Inf\n", unchanged, InputFailure::conversion},
      {"NaN\n", unchanged, InputFailure::conversion},
      {"1+3\n", unchanged, InputFailure::conversion},  // an exponent without a letter or point
      {"2147483647\n", "2147483647", InputFailure::none},
      {"-2147483648\n", "-2147483648", InputFailure::none},
      {"2147483648\n", unchanged, InputFailure::conversion},
      {"2147483647.9\n", "2147483647", InputFailure::none},
      {"2147483648.0\n", "-2147483648", InputFailure::none},
      {"1e10\n", "-2147483648", InputFailure::none},
      {"-Inf.\n", unchanged, InputFailure::conversion},
      {"1e400\n", unchanged, InputFailure::conversion},
      {"/\n", unchanged, InputFailure::none},
      {",\n", unchanged, InputFailure::none},
      {" , 8\n", unchanged, InputFailure::none},
      {"\n   \n\t\n 8\n", "8", InputFailure::none},  // empty and blank lines are skipped
      {"\r 8 \r\n", "8", InputFailure::none},          // a stray carriage return where a value is sought
      {"8\r\r\n", unchanged, InputFailure::syntax},    // ... but not inside a token
      {"3*8\n", "8", InputFailure::none},
      {"1.5*8\n", unchanged, InputFailure::conversion},  // the repeat count is no integer
      {"*8\n", unchanged, InputFailure::syntax},
      {"", unchanged, InputFailure::end_of_input},
      {"\n\n", unchanged, InputFailure::end_of_input},
  };
  for (const KindCase& c : cases) {
    TypedInput input(c.input);
    std::int32_t kind = kind_before;
    const io::InputItem items[] = {&kind};
    EXPECT_EQ(io::read_list_items(input.reader(), items), c.failure) << '"' << c.input << '"';
    const std::int32_t expected = c.expected == std::string(unchanged) ? kind_before : std::atoi(c.expected);
    EXPECT_EQ(kind, expected) << '"' << c.input << '"';
  }
}

struct RangeCase {
  const char* input;
  std::vector<int> kinds;  // empty: every kind
  std::vector<std::string> expected;
  InputFailure failure;
};

template <class Real>
void check_range(const RangeCase& c) {
  const auto before = quad::RealFormat<Real>::from_bits(oracle_bits<Real>(range_before));
  Real range[3] = {before, before, before};
  TypedInput input(c.input);
  const io::InputItem items[] = {&range[0], &range[1], &range[2]};
  const int kind = quad::RealFormat<Real>::kind;
  EXPECT_EQ(io::read_list_items(input.reader(), items), c.failure) << "kind " << kind << " \"" << c.input << '"';
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(quad::RealFormat<Real>::to_bits(range[i]), oracle_bits<Real>(c.expected[i]))
        << "kind " << kind << " \"" << c.input << "\" element " << i;
  }
}

// The range question: three elements of the chosen kind.
TEST(ListInput, RangeAnswers) {
  const std::string u = unchanged;
  const RangeCase cases[] = {
      // separators, lines, null values, slash, repeat counts
      {"1 2 0.5\n", {}, {"1", "2", "0.5"}, InputFailure::none},
      {"1,2,0.5\n", {}, {"1", "2", "0.5"}, InputFailure::none},
      {"1, 2 ,0.5\n", {}, {"1", "2", "0.5"}, InputFailure::none},
      {" 1\t2\t\t0.5 \n", {}, {"1", "2", "0.5"}, InputFailure::none},
      {"1\n2\n\n0.5\n", {}, {"1", "2", "0.5"}, InputFailure::none},
      {"1 2 3 4\n", {}, {"1", "2", "3"}, InputFailure::none},
      {"1,2\n\n3 junk ((\n", {}, {"1", "2", "3"}, InputFailure::none},
      {"3*0.5\n", {}, {"0.5", "0.5", "0.5"}, InputFailure::none},
      {"2*1 3\n", {}, {"1", "1", "3"}, InputFailure::none},
      {"2* 5\n", {}, {u, u, "5"}, InputFailure::none},
      {"2*,5\n", {}, {u, u, "5"}, InputFailure::none},
      {"2*\n5\n", {}, {u, u, "5"}, InputFailure::none},
      {"5*7\n", {}, {"7", "7", "7"}, InputFailure::none},
      {"0*4 5 6\n", {}, {"4", "5", "6"}, InputFailure::none},  // a count below 2 acts as 1
      {"1,,5\n", {}, {"1", u, "5"}, InputFailure::none},
      {",2,3\n", {}, {u, "2", "3"}, InputFailure::none},
      {"1,\n,5\n", {}, {"1", u, "5"}, InputFailure::none},  // a null value across the record end
      {"1,\n5 6\n", {}, {"1", "5", "6"}, InputFailure::none},
      {"1 2/\n", {}, {"1", "2", u}, InputFailure::none},
      {"1/2 3\n", {}, {"1", u, u}, InputFailure::none},
      {"/ 1 2 3\n", {}, {u, u, u}, InputFailure::none},
      {"2*1/7\n", {}, {"1", "1", u}, InputFailure::none},
      // the numeric token
      {"1.5+3 1.5E3 1.5e+3\n", {}, {"1500", "1500", "1500"}, InputFailure::none},
      {"1.5d3 1.5q3 1.5D+3\n", {}, {"1500", "1500", "1500"}, InputFailure::none},
      {"1.5e 1. .5e-1\n", {}, {"1.5", "1", "0.05"}, InputFailure::none},
      {"1.5e/\n", {}, {"1.5", u, u}, InputFailure::none},
      {"1.5e+\n", {}, {u, u, u}, InputFailure::syntax},
      {"1..5\n", {}, {u, u, u}, InputFailure::syntax},
      {"1e5e5\n", {}, {u, u, u}, InputFailure::syntax},
      {".\n", {}, {u, u, u}, InputFailure::syntax},
      {"-\n", {}, {u, u, u}, InputFailure::syntax},
      {"+.\n", {}, {u, u, u}, InputFailure::syntax},
      {"+-1\n", {}, {u, u, u}, InputFailure::syntax},
      {"1e+-5\n", {}, {u, u, u}, InputFailure::syntax},
      {"e5\n", {}, {u, u, u}, InputFailure::syntax},
      {"-e5\n", {}, {u, u, u}, InputFailure::syntax},
      {"1n\n", {}, {u, u, u}, InputFailure::syntax},
      {"1.5e5.3\n", {}, {u, u, u}, InputFailure::syntax},
      {"1e5.3\n", {}, {u, u, u}, InputFailure::conversion},  // a point after the exponent passes the scan
      {"1\r2\n", {}, {u, u, u}, InputFailure::syntax},
      {"(1,2)\n", {}, {u, u, u}, InputFailure::syntax},
      {"1) 2 3\n", {}, {"1", u, u}, InputFailure::syntax},
      {"2*3*4\n", {}, {u, u, u}, InputFailure::syntax},
      {"2147483648*1\n", {}, {u, u, u}, InputFailure::conversion},
      {"1 2 x\n", {}, {"1", "2", u}, InputFailure::syntax},  // filled elements keep their values
      {"1 2 T\n", {}, {"1", "2", u}, InputFailure::conversion},
      {"1 2\n", {}, {"1", "2", u}, InputFailure::end_of_input},
      // conversion
      {"16777217 16777219 0.1\n", {4}, {"16777216", "16777220", "0.1"}, InputFailure::none},
      {"1e-46 3.4028235e38 -1e-46\n", {4}, {"0", "3.4028235e38", "-0"}, InputFailure::none},
      {"1e39\n", {4}, {u, u, u}, InputFailure::conversion},
      {"1e309\n", {8}, {u, u, u}, InputFailure::conversion},
      {"9007199254740993 4.9e-324 2.4703282292062328e-324\n", {8},
       {"9007199254740992", "4.9e-324", "4.9e-324"}, InputFailure::none},
      {"1.000000000000000000000000000000000001 10384593717069655257060992658440193 1e-4966\n", {16},
       {"1", "10384593717069655257060992658440192", "0"}, InputFailure::none},
      {"-0 NaN +NaN\n", {}, {"-0", "-nan", "+nan"}, InputFailure::none},
      {"infinity INF -Inf\n", {}, {"inf", "inf", "-inf"}, InputFailure::none},
      {"Infin\n", {}, {u, u, u}, InputFailure::conversion},
      {"NaNa\n", {}, {u, u, u}, InputFailure::conversion},
      {"'abc\ndef\n ghi' 1 2\n", {}, {u, u, u}, InputFailure::conversion},  // read to the closing apostrophe
      {"'abc\ndef\n", {}, {u, u, u}, InputFailure::syntax},  // the input ends inside the string
  };
  for (const RangeCase& c : cases) {
    const bool every = c.kinds.empty();
    auto wanted = [&](int kind) { return every || c.kinds[0] == kind; };
    if (wanted(4)) check_range<float>(c);
    if (wanted(8)) check_range<double>(c);
    if (wanted(16)) check_range<Binary128>(c);
  }
}

// Character elements take quoted strings, cut or padded to their length.
TEST(ListInput, CharacterElementsTakeStrings) {
  struct Case {
    const char* input;
    std::string expected[2];
    InputFailure failure;
  };
  const Case cases[] = {
      {"'it''s' \"a\"\"b\"\n", {"it's", "a\"b "}, InputFailure::none},
      {"'abcdef', 'x'\n", {"abcd", "x   "}, InputFailure::none},
      {"'ab\ncd' ,,\n", {"abcd", "...."}, InputFailure::none},  // records are joined with nothing between
      {"'' 2*'/'\n", {"    ", "/   "}, InputFailure::none},
      {"'ok' 12\n", {"ok  ", "...."}, InputFailure::conversion},
      {"'ok' abc\n", {"ok  ", "...."}, InputFailure::syntax},
  };
  for (const Case& c : cases) {
    TypedInput input(c.input);
    char a[4], b[4];
    std::memset(a, '.', 4);
    std::memset(b, '.', 4);
    const io::InputItem items[] = {std::span<char>(a), std::span<char>(b)};
    EXPECT_EQ(io::read_list_items(input.reader(), items), c.failure) << c.input;
    EXPECT_EQ(std::string(a, 4), c.expected[0]) << c.input;
    EXPECT_EQ(std::string(b, 4), c.expected[1]) << c.input;
  }
}

// The base name ("(a)", 260 characters) and the answer to another range ("(a1)").
TEST(AFieldInput, TakesTheFirstCharactersOfANewRecordExactly) {
  struct Case {
    const char* input;
    std::size_t width;  // 0: as long as the variable
    std::size_t length;
    std::string expected;  // before padding with blanks to `length`
    InputFailure failure;
  };
  const std::string long_line(300, 'n');
  const Case cases[] = {
      {"\nsecond\n", 0, 260, "", InputFailure::none},  // an empty record is not skipped
      {"t\n", 0, 260, "t", InputFailure::none},
      {"  a b, 'q'\t\"x\r\n", 0, 260, "  a b, 'q'\t\"x", InputFailure::none},
      {"last line without a line feed", 0, 260, "last line without a line feed", InputFailure::none},
      {"\n", 1, 1, " ", InputFailure::none},
      {"yes\n", 1, 1, "y", InputFailure::none},
      {"abcdef\n", 3, 4, "abc ", InputFailure::none},  // a narrower field is padded
      {"abcdef\n", 5, 2, "de", InputFailure::none},    // a wider one gives its rightmost characters
      {"", 0, 260, "", InputFailure::end_of_input},
      {"", 1, 1, "", InputFailure::end_of_input},
  };
  for (const Case& c : cases) {
    TypedInput input(c.input);
    std::string variable(c.length, '.');
    EXPECT_EQ(io::read_a_field(input.reader(), c.width, variable), c.failure) << c.input;
    if (c.failure == InputFailure::none) {
      std::string expected = c.expected;
      expected.resize(c.length, ' ');
      EXPECT_EQ(variable, expected) << c.input;
    }
  }
  TypedInput input(long_line + "\n");
  std::string name(260, '.');
  ASSERT_EQ(io::read_a_field(input.reader(), 0, name), InputFailure::none);
  EXPECT_EQ(name, long_line.substr(0, 260));
}

// Every statement starts with a new record: what the last one left is gone.
TEST(ListInput, EachStatementStartsWithANewRecord) {
  TypedInput input("4 name\nbase\n1 2 3 4\n5\n");
  std::int32_t kind = 0;
  std::string name(260, '.');
  float range[3] = {};
  ASSERT_EQ(io::read_list_items(input.reader(), std::vector<io::InputItem>{&kind}), InputFailure::none);
  ASSERT_EQ(io::read_a_field(input.reader(), 0, name), InputFailure::none);
  EXPECT_EQ(kind, 4);
  EXPECT_EQ(name, "base" + std::string(256, ' '));
  ASSERT_EQ(io::read_list_items(input.reader(), std::vector<io::InputItem>{&range[0], &range[1], &range[2]}),
            InputFailure::none);
  EXPECT_EQ(range[2], 3.0f);
  ASSERT_EQ(io::read_list_items(input.reader(), std::vector<io::InputItem>{&kind}), InputFailure::none);
  EXPECT_EQ(kind, 5);
}

}  // namespace
