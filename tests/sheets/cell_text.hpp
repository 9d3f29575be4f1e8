// What a cell shows, to compare whole sheets in the tests: "" empty,
// "n:<value>", "t:<text>", "b:<0|1>".
#pragma once

#include <charconv>
#include <string>

#include "platform/sheets/workbook.hpp"

namespace vk::sheets {

inline std::string show(const Cell& c) {
  char buf[64];
  switch (c.kind) {
    case CellKind::Empty:
      return "";
    case CellKind::Number:  // the shortest text that reads back as the same double
      return "n:" + std::string(buf, std::to_chars(buf, buf + sizeof buf, c.number).ptr);
    case CellKind::Boolean:
      return c.number != 0 ? "b:1" : "b:0";
    case CellKind::Text:
      return "t:" + c.text;
  }
  return "?";
}

}  // namespace vk::sheets
