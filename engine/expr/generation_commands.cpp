// The expression controller: prepares and runs every statement that the
// expression compiler handles.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/expr/compiler.hpp"
#include "engine/expr/expr_commands.hpp"
#include "engine/expr/interpreter.hpp"
#include "engine/expr/matrix_run.hpp"
#include "engine/expr/messages.hpp"
#include "engine/output/messages.hpp"
#include "engine/session/command_lines.hpp"
#include "engine/session/variables.hpp"

namespace vk {

namespace {

struct leading_item {
  std::string name;  // "$$$$$$$$" for a number
  real value = 0;
};

// Reads n leading items (names or numbers) after the command word.
bool read_leading(std::string_view line, std::size_t& pos, int n,
                  std::vector<leading_item>& items) {
  for (int i = 0; i < n; ++i) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) return false;
    leading_item it;
    if (std::isalpha(static_cast<unsigned char>(line[pos]))) {
      it.name = expr::GENNAM(line, pos, false, nullptr);
    } else {
      std::size_t end = line.find(' ', pos);
      if (end == std::string_view::npos) end = line.size();
      std::size_t used = 0;
      std::string text(line.substr(pos, end - pos));
      if (!parse_real(text, it.value, &used) || used != text.size()) {
        expr::put_line(" INVALID NUMBER   " + text);
        OCOM.ODONT = T_;
        return false;
      }
      it.name = "$$$$$$$$";
      pos = end;
    }
    items.push_back(it);
  }
  return true;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

namespace {
// kept: compiled code of GENR lines replayed by loops, by the line's
// substitution pattern and starting column (see compile below).
struct expression_state {
  expr::program prog;
  std::unordered_map<std::string, std::shared_ptr<const expr::kept_code>> kept;
  std::string key;                      // reused for each lookup
  std::vector<expr::index_span> spans;  // reused for each lookup
  std::vector<std::int32_t> values;
  std::uint64_t serial = 0;  // of the code kept last
};
run_record<expression_state> expression;

// Lines kept at most; a loop with more distinct GENR lines starts afresh.
constexpr std::size_t kept_limit = 512;

// The names kept code looked up, as the variable table holds them (padded,
// in capitals under SET LOWERCASE as the lookup compares them), each once.
void table_names(expr::kept_code& keep) {
  keep.upper_names = on(OSCOM.OLC);
  for (auto& [name, slot] : keep.names) {
    name.resize(name_len, ' ');
    if (keep.upper_names)
      for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::sort(keep.names.begin(), keep.names.end());
  keep.names.erase(std::unique(keep.names.begin(), keep.names.end()), keep.names.end());
}

// The names the kept code looked up still name the slots they found (the
// table holds each name once, so the lookup would find them there again).
bool kept_names_hold(const expr::kept_code& keep) {
  if (keep.upper_names != on(OSCOM.OLC)) return false;
  for (const auto& [name, slot] : keep.names) {
    if (slot < 1 || slot > DATCOM.NVARS) return false;
    if (vname_of(slot) != name) return false;
  }
  return true;
}

// The key of a line's kept code: its pattern and the column its statement
// starts at.
void kept_key(std::string& key, std::string_view pattern, std::size_t pos) {
  key.assign(pattern);
  key += '\x02';
  key += std::to_string(pos);
}

// Kept code stands for its line when the layout, SET UMINUS and the names it
// looked up are as they were.
bool kept_code_holds(const expr::kept_code& keep) {
  return keep.n == DATCOM.MAXVAR && keep.uminus == on(OSCOM.OUMIN) && kept_names_hold(keep);
}

// Compiles a statement. A GENR line that a loop replays, with whole-number
// indexes, takes the code kept from an earlier pass when its names still
// hold, the index values going into their constant slots; otherwise it is
// compiled and its code kept when it can be used again.
bool compile(expr::program& prog, int command, std::string_view line, std::size_t pos) {
  using namespace expr;
  const int start = static_cast<int>(pos) + 1;
  if (command != cmd_genr || on(OCOM.OMAT) || on(OSCOM.ODMMP) || on(OSCOM.OTRACE))
    return GENR(prog, command, line, start);
  const substituted_line* sub = current_substitution();
  if (sub == nullptr) return GENR(prog, command, line, start);
  expression_state& st = expression;
  st.values.clear();
  st.spans.clear();
  for (const auto& ix : sub->indexes) {
    if (ix.index < 0 || ix.at < pos) return GENR(prog, command, line, start);
    st.values.push_back(ix.index);
    st.spans.push_back({ix.at, ix.length});
  }
  kept_key(st.key, sub->pattern, pos);
  if (auto it = st.kept.find(st.key); it != st.kept.end()) {
    const kept_code& keep = *it->second;
    if (kept_code_holds(keep)) {
      GENR_from_kept(prog, keep, st.values);
      return true;
    }
    st.kept.erase(it);
  }
  auto keep = std::make_shared<kept_code>();
  bool kept = false;
  const bool ok = GENR_keeping(prog, command, line, start, st.spans, *keep, kept);
  if (kept) {
    table_names(*keep);
    keep->serial = ++st.serial;
    if (st.kept.size() >= kept_limit) st.kept.clear();
    st.kept.emplace(st.key, std::move(keep));
  }
  return ok;
}

}  // namespace

expr::program& current_expression() { return expression.prog; }

bool kept_generation_ready(std::shared_ptr<const expr::kept_code>& code, std::string_view pattern,
                           std::size_t pos, const std::vector<std::size_t>& at,
                           const std::vector<std::int32_t>& values) {
  // The conditions under which compile takes kept code (GENR, no matrix
  // mode: the command loop clears it before every command).
  if (on(OSCOM.ODMMP) || on(OSCOM.OTRACE)) return false;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] < 0 || at[i] < pos) return false;
  if (code == nullptr) {
    expression_state& st = expression;
    kept_key(st.key, pattern, pos);
    const auto it = st.kept.find(st.key);
    if (it == st.kept.end()) return false;
    code = it->second;
  }
  if (code->index_slots.size() == values.size() && kept_code_holds(*code)) return true;
  code.reset();
  return false;
}

namespace {

// GENC; with kept given, the statement runs from that code (found ready
// for the line) with the index values instead of being compiled.
void generation(const expr::kept_code* kept, const std::vector<std::int32_t>* values) {
  using namespace expr;
  if (on(OSCOM.OTRACE)) put_line(" ENTERING GENC");
  const std::int32_t saved = INPCOM.IKOD;
  auto done = [saved]() { INPCOM.IKOD = saved; };
  LODCOM.MBEG = DATCOM.IBEG;
  LODCOM.MEND = DATCOM.IEND;
  ADDCOM.KTEST = 0;
  GENCOM.LHS = 0;
  GENCOM.LHSDEL = 0;

  const std::string_view line(VCOM.line, static_cast<std::size_t>(std::max(INPCOM.LENGTH, 0)));
  std::size_t pos = static_cast<std::size_t>(std::max(SCNCOM.ISTART, 1) - 1);
  program& prog = current_expression();
  if (kept != nullptr) {
    prog.reset_for_kept(DATCOM.MAXVAR, kept->serial, kept->zero_slots);
  } else {
    prog.reset(DATCOM.MAXVAR);
  }
  prog.params.clear();
  prog.param_limit = DATCOM.MAXVAR / 2;

  run_request rq;
  int command = INPCOM.IKOD;
  if (command == cmd_derivati || command == cmd_integrat) {
    std::vector<leading_item> items;
    if (!read_leading(line, pos, command == cmd_integrat ? 3 : 1, items)) {
      if (!on(OCOM.ODONT)) put_line(" ...ERROR..SYNTAX ERROR WHEN GENERATING VARIABLE");
      raise_error(2003);
      return done();
    }
    if (command == cmd_integrat) {
      if (DATCOM.NVARS >= DATCOM.MAXVAR) {
        put_line(" ...ERROR..INSUFFICIENT SPACE..USE SIZE COMMAND");
        return done();
      }
      prog.params.push_back(on(OSCOM.OLC) ? upper(items[0].name) : items[0].name);
      rq.integrate = true;
      for (int k = 1; k <= 2; ++k) {
        integration_bound& bd = k == 1 ? rq.lower : rq.upper;
        bd.name = items[static_cast<std::size_t>(k)].name;
        if (bd.name == "$$$$$$$$") {
          bd.is_number = true;
          bd.value = items[static_cast<std::size_t>(k)].value;
        } else {
          bd.is_number = false;
          bd.slot = std::max(NAMLOC(bd.name), 0);
        }
      }
    } else {
      const int slot = NAMLOC(items[0].name);
      if (slot < 1) {
        std::string nm = items[0].name;
        if (nm.size() < 8) nm.resize(8, ' ');  // long names are shown whole
        put_line(" ...ERROR.." + nm + " DOES NOT EXIST");
        return done();
      }
      rq.deriv_slot = slot;
    }
  }
  if (command == cmd_gen1 || command == cmd_if1) {
    command = command == cmd_gen1 ? cmd_genr : cmd_if;
    INPCOM.IKOD = command;
    LODCOM.MBEG = LODCOM.MEND = 1;
    DATCOM.NOBS = 1;
  } else {
    DATCOM.NOBS = LODCOM.MEND - LODCOM.MBEG + 1;
    if (!on(OCOM.OMAT) && LODCOM.MEND < 0) {
      put_line(" ...ERROR..SAMPLE RANGE HAS NOT YET BEEN DEFINED");
      if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
      return done();
    }
  }

  OCOM.OGENR = T_;
  bool ok = true;
  if (kept != nullptr) {
    GENR_from_kept(prog, *kept, *values);
  } else {
    ok = compile(prog, command, line, pos);
  }
  if (!ok || on(OCOM.ODONT) || on(OSCOM.OSCAN)) {
    OCOM.OGENR = F_;
    return done();
  }
  if (on(OCOM.OMAT)) {
    OCOM.OGENR = F_;
    if (!prog.code.empty()) MATRIX(prog);
    return done();
  }
  if (command == cmd_skipif) {
    OSCOM.OSKIP = T_;
    if (NAMLOC("SKIP$") < 1) {
      OCOM.OATEN = F_;
      std::int32_t ref = 0;
      NEWVAR("SKIP$", 1, vt_data, std::max(LODCOM.MEND, 1), 1, ref);
      if (on(OCOM.ODONT) || ref < 1) return done();
      std::int32_t r32 = ref;
      std::int64_t start = 0, spacing = 0, length = 0, cols = 0;
      int type = 0;
      INFO(r32, start, spacing, type, length, cols);
      GENCOM.LHS = ref;
      DATCOM.LSKIP = static_cast<std::int32_t>(start + 3);
    }
  }
  if (prog.code.empty()) {
    OCOM.OGENR = F_;
    return done();
  }
  // A target that does not exist yet gets its storage now: the sample's
  // last observation as its length, observations set to 0.
  int created = 0;
  if (!prog.new_target.empty() && prog.new_target_pos > 0) {
    std::int32_t ref = 0;
    NEWVAR(prog.new_target, 1, vt_data, std::max(LODCOM.MEND, 1), 1, ref);
    if (on(OCOM.ODONT) || ref < 1) {
      OCOM.OGENR = F_;
      return done();
    }
    std::int32_t r32 = ref;
    std::int64_t start = 0, spacing = 0, length = 0, cols = 0;
    int type = 0;
    INFO(r32, start, spacing, type, length, cols);
    for (std::int64_t i = 1; i <= length; ++i) WK(start + 3 + i) = 0;
    created = ref;
    std::int64_t& entry = prog.refs[static_cast<std::size_t>(prog.new_target_pos)];
    entry = is_column_ref(entry) ? column_ref(ref, ref_column(entry)) : ref;
    prog.target = ref;
  }
  GENCOM.LHS = static_cast<std::int32_t>(prog.target);

  rq.command = command;
  rq.first = LODCOM.MBEG;
  rq.last = LODCOM.MEND;
  const run_result res = TRANS(prog, rq);
  if (created > 0 && res.finished_early) {
    std::int32_t r32 = created;
    std::int64_t start = 0, spacing = 0, length = 0, cols = 0;
    int type = 0;
    INFO(r32, start, spacing, type, length, cols);
    WK(start + 2) = static_cast<real>(res.last_done);
  }
  // Only an IF that opened a THEN block leaves the block flag for the
  // command loop; a plain IF has done its work.
  if (command == cmd_if && GENCOM.IFTHEN == 0) OCOM.ONOTIF = F_;
  if (!res.ok) return done();
  OCOM.OGENR = F_;
  if (res.endif_true) GENCOM.LHS = -12345;
  if (!on(OCOM.OCALC) && GENCOM.LHS > DATCOM.NVARS) DATCOM.NVARS = GENCOM.LHS;
  if (command == cmd_endif && GENCOM.LHS == -12345) {
    if (IOCOM.IN == IOCOM.L8) {
      INPCOM.LOOP[0] = -32001;
      INPCOM.LOOP[1] = -32001;
      IOCOM.IN = IOCOM.L5;
    }
  }
  done();
}

// A GENR statement run from kept code with a scalar plan when the sample is
// one observation and nothing that the plan leaves out can act: every
// reference a data vector with storage that has a value at the observation
// (one of length 1 has it at every observation), the target one that holds
// the observation, no scan mode, skipping, missing-value or trace switch.
// Computes what the observation interpreter computes for that observation,
// step by step in the same order, and leaves what generation leaves for it.
// False (nothing done) when the statement must run the ordinary way.
bool scalar_generation(const expr::kept_code& kept, const std::vector<std::int32_t>& values,
                       std::uint64_t round) {
  using namespace expr;
  constexpr std::size_t max_steps = 32;
  constexpr int max_entries = 16;
  const scalar_plan& plan = kept.plan;
  if (!plan.usable || plan.steps.size() > max_steps) return false;
  if (INPCOM.IKOD != cmd_genr || on(OSCOM.OTRACE) || on(OCOM.OMAT) || on(OCOM.ODONT) ||
      on(OSCOM.OSCAN) || on(OSCOM.OSKIP) || on(OSCOM.OSMPL) || on(OSCOM.OSMISS))
    return false;
  const std::int32_t t = DATCOM.IBEG;
  if (t < 1 || DATCOM.IEND != t || kept.n != DATCOM.MAXVAR) return false;
  if (values.size() != kept.index_slots.size()) return false;
  const int k = static_cast<int>(kept.refs.size()) - 1;
  if (k < 1 || k > max_entries) return false;
  // The variables' places, as the observation interpreter describes them;
  // found once in a round of kept turns.
  if (round == 0 || kept.places_round != round) {
    kept.places_round = 0;
    kept.places.resize(static_cast<std::size_t>(k) + 1);
    for (int i = 1; i <= k; ++i) {
      std::int32_t r32 = static_cast<std::int32_t>(kept.refs[static_cast<std::size_t>(i)]);
      std::int64_t start = 0, spacing = 0, length = 0, cols = 0;
      int type = 0;
      INFO(r32, start, spacing, type, length, cols);
      if (start <= 0 || spacing < 0 || type != vt_data) return false;
      kept_code::entry_place& place = kept.places[static_cast<std::size_t>(i)];
      place.step = spacing == 0 ? 1 : spacing;
      place.first = start + 4 * place.step;
      place.length = length;
    }
    kept.places_round = round;
  }
  real entry[max_entries + 1];
  real* target = nullptr;
  for (int i = 1; i <= k; ++i) {
    const kept_code::entry_place& place = kept.places[static_cast<std::size_t>(i)];
    const std::int64_t step = place.step, first = place.first, length = place.length;
    if (t <= length) {
      entry[i] = WK(first + (t - 1) * step);
    } else if (length == 1) {
      entry[i] = WK(first);
    } else {
      return false;
    }
    if (i == plan.target_entry) {
      if (t > length) return false;
      target = &WK(first + (t - 1) * step);
    }
  }
  if (target == nullptr) return false;
  real result[max_steps];
  auto value = [&](const scalar_operand& o) -> real {
    switch (o.from) {
      case scalar_operand::entry:
        return entry[o.i];
      case scalar_operand::index_text:
        return static_cast<real>(values[static_cast<std::size_t>(o.i)]);
      case scalar_operand::step_result:
        return result[o.i];
      default:
        return o.value;
    }
  };
  const std::size_t n = plan.steps.size();
  for (std::size_t s = 0; s < n; ++s) {
    const scalar_step& st = plan.steps[s];
    const real a = value(st.a);
    const real b = value(st.b);
    real r = 0;
    switch (st.opcode) {
      case op_add:
        r = a + b;
        break;
      case op_sub:
        r = a - b;
        break;
      case op_mult:
        r = a * b;
        break;
      case op_neg:
        r = -b;
        break;
      default:  // the copy
        r = b;
        break;
    }
    result[s] = r;
  }
  // What generation, GENR_from_kept and TRANS leave for the statement.
  LODCOM.MBEG = DATCOM.IBEG;
  LODCOM.MEND = DATCOM.IEND;
  ADDCOM.KTEST = 0;
  GENCOM.LHSDEL = 0;
  DATCOM.NOBS = 1;
  GENCOM.MGE = static_cast<std::int32_t>(kept.code.size());
  GENCOM.NLAG = kept.nlag;
  GENCOM.NSUM = kept.nsum;
  GENCOM.ICON = kept.const_top;
  GENCOM.NTRS = kept.highest_temp;
  GENCOM.KCONMX = kept.stmt_start;
  GENCOM.LHS = static_cast<std::int32_t>(kept.target);
  GENCOM.LASTN = t;
  *target = result[n - 1];
  OCOM.OGENR = F_;
  if (!on(OCOM.OCALC) && GENCOM.LHS > DATCOM.NVARS) DATCOM.NVARS = GENCOM.LHS;
  return true;
}

}  // namespace

void GENC() { generation(nullptr, nullptr); }

void GENC_kept(const expr::kept_code& code, const std::vector<std::int32_t>& values,
               std::uint64_t round) {
  if (scalar_generation(code, values, round)) return;
  generation(&code, &values);
}

}  // namespace vk
