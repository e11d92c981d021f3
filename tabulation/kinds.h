// One description per real kind: everything that tells the kinds apart in
// the dialog and in the tables (the kind number, the range array, the table's
// formats and the count of hyphens of its marker and closing lines). The
// code of the dialog and of the tabulation is the same for the three.
#pragma once

#include <cstdint>
#include <string_view>

#include "quad/real_format.h"

// The table of a kind: its formats, and the hyphens of its marker and closing lines.
template <class Real>
struct TABLE_LAYOUT;

template <>
struct TABLE_LAYOUT<float> {
  static constexpr std::int32_t DASH_COUNT = 45;
  static constexpr std::string_view HEADER_FORMAT = "(t3,a, t19,a, t33,a)";
  static constexpr std::string_view MARKER_FORMAT = "(45('-'))";
  static constexpr std::string_view ROW_FORMAT = "(/, 1pE16.7, t22, I<w>, t32, 1pE14.7)";
  static constexpr std::string_view X2_FORMAT = "(a, 1pE14.7)";
};

template <>
struct TABLE_LAYOUT<double> {
  static constexpr std::int32_t DASH_COUNT = 61;
  static constexpr std::string_view HEADER_FORMAT = "(t3,a, t26,a, t39,a)";
  static constexpr std::string_view MARKER_FORMAT = "(61('-'))";
  static constexpr std::string_view ROW_FORMAT = "(/, 1pE24.16, t29, I<w>, t38, 1pE23.16)";
  static constexpr std::string_view X2_FORMAT = "(a, 1pE23.16)";
};

template <>
struct TABLE_LAYOUT<quad::Binary128> {
  static constexpr std::int32_t DASH_COUNT = 89;
  static constexpr std::string_view HEADER_FORMAT = "(t3,a, t40,a, t50,a)";
  static constexpr std::string_view MARKER_FORMAT = "(89('-'))";
  static constexpr std::string_view ROW_FORMAT = "(/, 1pD40.34, t44, I<w>, t50, 1pD40.34)";
  static constexpr std::string_view X2_FORMAT = "(a, 1pD40.34)";
};

// The kind number (the bytes of a value: 4, 8, 16) is its format's.
template <class Real>
struct KIND_DESCRIPTION : TABLE_LAYOUT<Real> {
  static constexpr std::int32_t KIND = quad::RealFormat<Real>::kind;
};

// The range arrays, one per kind: xStart, xEnd, xStep. Zero at the start of
// the run; a value that an answer leaves out keeps what the range before had.
template <class Real>
inline Real RANGE[3] = {};
