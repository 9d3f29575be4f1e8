// Derivative code: the compiled code of one statement turned into code that
// computes the statement's derivative with respect to one operand slot.
#pragma once

#include <cstdint>
#include <vector>

namespace vk::expr {

struct derivative_request {
  const std::int32_t* source = nullptr;  // steps of the statement, END included
  int source_len = 0;                    // integers available from the statement's start
  int var = 0;                           // slot differentiated by
  int n = 0;                             // variable limit N (slot 2N+1 must hold 1)
  int highest_temp = 0;                  // highest temporary the source code uses
  int command = 0;                       // TEST (15) closes with END kind 4, others kind 0
  int out_capacity = 1 << 20;            // integers of output room
  int list_capacity = 1 << 16;           // pairs of the derivative list
};

// Builds the derivative code into out (four integers a step, closed by an
// END step whose operand 2 is the derivative's slot). source_end receives
// the position (1-based) of the last integer of the statement's END. Only
// the arithmetic operators, the copy, the sign, EXP, ABS and LOG can be
// differentiated; any other function, a full temporary range or a full
// output stops the run with its message (XXIT 0).
void GENRDF(const derivative_request& rq, std::vector<std::int32_t>& out, int& source_end);

}  // namespace vk::expr
