/*
 * Joins the choices collected in CommandParts into command text. BuildWizardCommands writes lines
 * for the step-by-step wizard, OnBuildSheetCommands writes marked lines for the analytics sheet;
 * both take the procedure command from procedure_line and the confidence, diagnostics and forecast
 * lines from side_line. Their blocks follow the same order, from preparing lines through the
 * procedure and its equations and restrictions to the forecast, so a change to one usually belongs
 * in the other. Only the wizard's path stores defaults.
 */
#include "frontend/wizards/command_text.hpp"

#include <vector>

#include "frontend/base/line_wrap.hpp"
#include "frontend/wizards/option_text.hpp"

namespace vk::fe::wiz {

namespace {

constexpr const char* kCrLf = "\r\n";

// The next blank at or after from that stands outside double quotes.
std::size_t next_break(const std::string& s, std::size_t from) {
  bool quoted = false;
  // The scan starts at 0 even for a large from, because the quotes before from decide whether it
  // lies inside a quoted text.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (i >= from && s[i] == ' ' && !quoted) return i;
  }
  return std::string::npos;
}

// The command word of the procedure and which variable part it takes.
enum class VarShape { Pair, List, PairWithList, System, Nl, WritePrint, None };
// other points into the CommandParts given to procedure_of, so a Procedure must not outlive that
// record. restrict_word marks the commands that get the word "restrict" when restrictions exist.
struct Procedure {
  std::string word;  // with its blank
  VarShape shape = VarShape::None;
  bool restrict_word = false;
  const std::string* other = nullptr;
};

// Titles are compared whole, except that ARIMA is searched for within the title, so text around it
// does not matter. An unlisted title gives the shape None, for which procedure_line returns
// nothing.
Procedure procedure_of(const std::string& t, const CommandParts& p) {
  if (t == "Ordinary Least Squares") return {"ols ", VarShape::Pair, true, &p.m_OlsOther};
  if (t == "Nonlinear Regression") return {"nl ", VarShape::Nl, false, &p.m_NlOther};
  if (t == "Generalized Least Squares") return {"gls ", VarShape::Pair, true, &p.m_GlsOther};
  if (t.find("ARIMA Modelling") != std::string::npos)
    return {"arima ", VarShape::List, false, &p.m_ArimaOther};
  if (t == "Probability Distributions")
    return {"distrib ", VarShape::List, false, &p.m_DistribOther};
  if (t == "Autocorrelation Models") return {"auto ", VarShape::Pair, true, &p.m_AutoOther};
  if (t == "Bayesian Inequality Constrained Estimation")
    return {"bayes ", VarShape::Pair, false, &p.m_BayesOther};
  if (t == "Cointegration and Unit Root Tests")
    return {"coint ", VarShape::Pair, false, &p.m_CointOther};
  if (t == "Descriptive Statistics") return {"stat ", VarShape::List, false, &p.m_StatOther};
  if (t == "Write or Print Active Variables") return {"", VarShape::WritePrint, false, nullptr};
  if (t == "Heteroskedastic Models") return {"het ", VarShape::PairWithList, false, &p.m_HetOther};
  if (t == "Two Stage Least Squares")
    return {"2sls ", VarShape::PairWithList, true, &p.m_TwoSlsOther};
  if (t == "Instrumental Variables Estimation")
    return {"inst ", VarShape::PairWithList, true, &p.m_TwoSlsOther};
  if (t == "Systems of Equations") return {"system ", VarShape::System, true, &p.m_SystemOther};
  if (t == "Probit Regression") return {"probit ", VarShape::Pair, false, &p.m_ProbitOther};
  if (t == "Logit Regression") return {"logit ", VarShape::Pair, false, &p.m_ProbitOther};
  if (t == "Tobit Regression") return {"tobit ", VarShape::Pair, false, &p.m_ProbitOther};
  return {};
}

// The texts are joined without separators, since each word already carries its own blank. A
// stepwise run uses the always-in and stepped-in names in place of m_IndependentText.
std::string variable_pair(const CommandParts& p) {
  if (p.m_Stepwise == 1) return p.m_DependentText + p.m_StepAlwaysIn + p.m_StepSteppedIn;
  return p.m_DependentText + p.m_IndependentText;
}

// Leftover items of an edited command as words; in the sheet an item that is
// exactly "restrict" is dropped for the procedures that take restrictions.
std::string leftovers(const std::string& other, bool drop_restrict) {
  if (!drop_restrict) return leftover_words(other);
  std::string o = other;
  // Remove whole "restrict" items only, keeping the case of the rest.
  for (std::size_t p = o.find("|restrict"); p != std::string::npos; p = o.find("|restrict", p)) {
    // 9 is the length of "|restrict". "|restrict|dn" becomes "|dn", while "|restricted" stays.
    // After an erase p is not moved, because the next item has slid into its place.
    const std::size_t e = p + 9;
    if (e == o.size() || o[e] == '|')
      o.erase(p, 9);
    else
      ++p;
  }
  return leftover_words(o);
}

// A side line (confidence, diagnostics, forecast): trailing blanks cut,
// wrapped, and in edit mode the page's leftover words after one blank.
std::string side_line(const std::string& line, const Analysis& a, const std::string& other) {
  // Leftover words are added after the wrapping, so they do not count towards the line length and
  // are not broken.
  std::string s = wrap_command_line(rtrim_line(line));
  if (a.m_EditMode == 1) {
    const std::string extra = rtrim_line(leftover_words(other));
    if (!extra.empty()) s += " " + extra;
  }
  return s;
}

// Lines of a CR LF separated block, without empty ones.
std::vector<std::string> lines_of(const std::string& block) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < block.size()) {
    std::size_t e = block.find('\n', p);
    if (e == std::string::npos) e = block.size();
    // The split is at LF, so the CR before it is still at the end of the piece and rtrim_line has
    // to take it off.
    std::string l = rtrim_line(block.substr(p, e - p));
    if (!trim(l).empty()) out.push_back(l);
    p = e + 1;
  }
  return out;
}

// The Bayesian command reads its restrictions up to an end line, and needs
// that line when it has none.
bool closes_with_end(const std::string& title) {
  return title == "Bayesian Inequality Constrained Estimation";
}

// Without a slash the whole text comes back, unlike after_first_slash in command_edit.cpp, which
// then gives nothing.
std::string after_slash(const std::string& s) {
  const auto p = s.find('/');
  return p == std::string::npos ? s : s.substr(p + 1);
}

// Only option words are stored. Diagnostics and confidence texts lose what precedes their slash;
// the forecast text needs no cut, as its "fc" and variables are added only during assembly.
void save_defaults(const Analysis& a, const CommandParts& p, OptionStore& store) {
  auto put = [&store](const std::string& section, const std::string& words) {
    const std::string t = saved_option_text(words);
    // A page without a section name or without words to save writes nothing.
    if (!section.empty() && !t.empty()) store.write(section, t);
  };
  put(saved_options_section(a.m_OptionPage, a.m_ProbitModel), p.m_OptionsText);
  put(saved_options_section(kDiagnosticsPage), after_slash(p.m_DiagText));
  put(saved_options_section(kForecastPage), p.m_ForecastText);
  put(saved_options_section(kConfidPage), after_slash(p.m_ConfidText));
}

}  // namespace

// Breaks a long command with " & " and CR LF at blanks outside quotes. Each break falls at the
// first such blank at or after the limit, so lines can run longer than 70; without one the rest
// stays whole.
std::string wrap_command_line(std::string_view line) {
  std::string s(line);
  if (s.size() <= 70) return s;
  std::size_t from = 70;
  while (from < s.size()) {
    const std::size_t b = next_break(s, from);
    if (b == std::string::npos) break;
    s.insert(b, " & \r\n  ");
    // The inserted text is 7 characters and the new line begins 5 after b, so the next search
    // starts 71 characters into that line.
    from = b + 76;
  }
  return s;
}

// Builds the procedure command unwrapped and without a line end. Dependent "y ", independent "x1
// x2 ", list "z1 z2" and options "dn " give "2sls y x1 x2 (z1 z2) / dn" for Two Stage Least
// Squares.
std::string procedure_line(const Analysis& a, const CommandParts& p, bool sheet) {
  const Procedure pr = procedure_of(a.m_Title, p);
  std::string line;
  std::string options = p.m_OptionsText;
  const std::string list = rtrim_line(p.m_VariableText);
  switch (pr.shape) {
    case VarShape::Pair:
      line = pr.word + variable_pair(p);
      break;
    case VarShape::List:
      line = pr.word + list + " ";
      break;
    case VarShape::PairWithList:
      line = pr.word + variable_pair(p);
      if (!list.empty()) line += "(" + list + ")";
      line += " ";
      break;
    case VarShape::System:
      line = pr.word + p.m_SysEquationCount + " ";
      if (!list.empty()) line += list + " ";
      break;
    case VarShape::Nl:
      line = pr.word + p.m_NlEquationCount + " ";
      if (!list.empty()) line += list + " ";
      break;
    case VarShape::WritePrint:
      // For this title m_OptionsText is the front of the command itself, so the words after the
      // slash are fixed ones.
      line = p.m_OptionsText + list + " ";
      options = p.m_WriteMode == 1 ? "names nobyvar close" : "names nobyvar";
      break;
    case VarShape::None:
      return {};
  }
  // All three conditions count: a restrictions task with no restriction entered must not announce
  // any.
  if (pr.restrict_word && a.m_TaskRestrictions == 1 && p.m_RestrictCount > 0)
    options = "restrict " + options;
  // Leftovers go in front, giving the order leftovers, "restrict", page options.
  if (a.m_EditMode == 1 && pr.other)
    options = leftovers(*pr.other, sheet && pr.restrict_word) + options;
  // The slash is written only if there is something to follow it.
  if (!trim(options).empty()) line += "/ " + options;
  return rtrim_line(line);
}

Delivery BuildWizardCommands(const Analysis& a, const CommandParts& p, OptionStore* store) {
  const std::string& t = a.m_Title;
  std::string text;
  if (!p.m_CommentLine.empty()) text += "* " + p.m_CommentLine + kCrLf;
  // The file lines serve the diagnostics command, so they are dropped when there is none.
  if (!p.m_DiagText.empty()) text += p.m_DiagFileLines;
  if (!p.m_SampleText.empty()) text += rtrim_line(p.m_SampleText) + kCrLf;
  // This has to stand before the procedure, whose "sigma=s" uses the variable made here. The title
  // is checked too, so a flag left set has no effect on other procedures.
  if (p.m_UsePreviousVariance == 1 && t.find("ARIMA Modelling") != std::string::npos)
    text += std::string("gen1 s=sqrt($sig2)") + kCrLf;
  const std::string proc = procedure_line(a, p, false);
  if (!proc.empty()) {
    text += wrap_command_line(proc);
    if (a.m_EditMode != 1) text += kCrLf;
  }
  // An edited procedure command ends without a line break (it replaces the
  // command in the editor); a line that follows it still starts a line.
  auto start_line = [&text] {
    // Adds a line end only if the text is not empty and does not already end in CR LF, so blocks
    // can call it freely without making blank lines.
    if (!text.empty() && (text.size() < 2 || text.compare(text.size() - 2, 2, kCrLf) != 0))
      text += kCrLf;
  };
  if (t == "Systems of Equations" && !p.m_SysEquations.empty()) {
    start_line();
    text += p.m_SysEquations;
    // The entered equations may lack a final line end; the next block must not join their last
    // line.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, kCrLf) != 0) text += kCrLf;
  }
  if (t == "Nonlinear Regression") {
    // Every equation, the coefficient line and the end line stand on lines
    // of their own; the "@@" marks are removed before the engine sees them.
    const std::string eq = rtrim_line(p.m_NlEquations);
    if (!eq.empty()) {
      start_line();
      text += eq;
    }
    // The equations were trimmed at their end, so the CR LF in front of the coefficients is what
    // ends the last equation line once the mark is gone.
    if (!rtrim_line(p.m_NlCoefficients).empty())
      text += "@@" + wrap_command_line(kCrLf + rtrim_line(p.m_NlCoefficients)) + kCrLf;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, kCrLf) != 0) text += kCrLf;
    text += std::string("@@=end") + kCrLf;
  }
  // A restriction text with a count of 0 is treated as no restrictions, matching the test for the
  // word "restrict" in procedure_line.
  if (!p.m_RestrictText.empty() && p.m_RestrictCount > 0) {
    start_line();
    for (const std::string& l : lines_of(p.m_RestrictText)) text += l + kCrLf;
    text += std::string("@@=end") + kCrLf;
  } else if (closes_with_end(t)) {
    start_line();
    text += std::string("@@=end") + kCrLf;
  }
  if (!p.m_ConfidText.empty()) {
    start_line();
    text += side_line(p.m_ConfidText, a, p.m_ConfidOther);
    // Under this title there is no procedure line and this line is the command itself, so it gets
    // no line end outside edit mode. A following block supplies one through start_line;
    // diagnostics below work the same way.
    if (a.m_EditMode == 1 || t != "Confidence Intervals") text += kCrLf;
  }
  if (!p.m_DiagText.empty()) {
    start_line();
    text += side_line(p.m_DiagText, a, p.m_DiagOther);
    if (a.m_EditMode == 1 || t != "Diagnostic Tests") text += kCrLf;
  }
  if (!p.m_TestText.empty()) {
    start_line();
    // The test text goes in as it is, so it has to bring its own line ends.
    text += p.m_TestText;
  }
  if (!p.m_ForecastText.empty()) {
    start_line();
    // The forecast repeats the variables of the procedure, stepwise ones included, and is wrapped
    // as one line.
    text +=
        side_line("fc " + variable_pair(p) + "/ " + p.m_ForecastText, a, p.m_ForecastOther) + kCrLf;
  }

  // store may be null; defaults are then not saved even if asked for.
  if (store && p.m_SaveDefaults == 1) save_defaults(a, p, *store);

  Delivery d;
  d.text = text;
  d.insert = p.m_InsertCommands == 1;
  d.new_editor = p.m_NewEditor == 1;
  if (p.m_ExecuteCommands == 1) {
    d.execute = true;
    d.pending_action = 4;
    d.output_title = a.m_ProcedureKey;
  }
  if (t == "Write or Print Active Variables" && p.m_WriteMode == 1) d.output_mode = 2;
  return d;
}

// Collects whole lines first and joins them at the end. "@@=" marks the command and "end" lines,
// plain "@@" the equation, coefficient, restriction and test lines. Unlike the wizard, it writes
// no comment line and sets neither insert nor new_editor.
Delivery OnBuildSheetCommands(const Analysis& a, const CommandParts& p) {
  const std::string& t = a.m_Title;
  std::vector<std::string> lines;  // each with its mark
  if (!p.m_DiagText.empty())
    for (const std::string& l : lines_of(p.m_DiagFileLines)) lines.push_back("@@=" + l);
  if (!p.m_SampleText.empty()) lines.push_back("@@=" + rtrim_line(p.m_SampleText));
  if (p.m_UsePreviousVariance == 1 && t.find("ARIMA Modelling") != std::string::npos)
    lines.push_back("@@=gen1 s=sqrt($sig2)");
  // true makes procedure_line drop a leftover "restrict" for procedures that take restrictions;
  // the word then comes only from the current restriction count.
  const std::string proc = procedure_line(a, p, true);
  if (!proc.empty()) lines.push_back("@@=" + wrap_command_line(proc));
  if (t == "Systems of Equations")
    for (const std::string& l : lines_of(p.m_SysEquations)) lines.push_back("@@" + l);
  if (t == "Nonlinear Regression") {
    for (const std::string& l : lines_of(p.m_NlEquations)) lines.push_back("@@" + l);
    if (!rtrim_line(p.m_NlCoefficients).empty())
      lines.push_back("@@" + wrap_command_line(rtrim_line(p.m_NlCoefficients)));
    lines.push_back("@@=end");
  }
  if (!p.m_RestrictText.empty() && p.m_RestrictCount > 0) {
    for (const std::string& l : lines_of(p.m_RestrictText)) lines.push_back("@@" + l);
    lines.push_back("@@=end");
  } else if (closes_with_end(t)) {
    lines.push_back("@@=end");
  }
  if (!p.m_ConfidText.empty())
    lines.push_back("@@=" + side_line(p.m_ConfidText, a, p.m_ConfidOther));
  if (!p.m_DiagText.empty()) lines.push_back("@@=" + side_line(p.m_DiagText, a, p.m_DiagOther));
  for (const std::string& l : lines_of(p.m_TestText)) lines.push_back("@@" + l);
  if (!p.m_ForecastText.empty())
    lines.push_back("@@=" + side_line("fc " + variable_pair(p) + "/ " + p.m_ForecastText, a,
                                      p.m_ForecastOther));

  Delivery d;
  // CR LF goes between lines only, so the text does not end with one.
  for (std::size_t i = 0; i < lines.size(); ++i) d.text += (i ? kCrLf : "") + lines[i];
  // Settled before the item and output titles below, as both use it; printing replaces the
  // analysis' own name.
  std::string subtitle = a.m_Subtitle;
  if (t == "Write or Print Active Variables") {
    if (p.m_WriteMode == 1)
      d.output_mode = 2;
    else
      subtitle = "Print Variables";
  }
  if (p.m_Save == 1) {
    d.add_item = true;
    // The parts are joined by "|?|": title "Ordinary Least Squares", subtitle "Model" and sheet
    // title "Main" give "Ordinary Least Squares|?|Model|?|Main". An empty sheet title leaves out
    // the third part with its separator.
    d.item_title = a.m_Title + "|?|" + subtitle;
    if (!a.m_SheetTitle.empty()) d.item_title += "|?|" + a.m_SheetTitle;
  }
  if (p.m_Run == 1) {
    d.execute = true;
    d.output_title = subtitle;
  }
  return d;
}

}  // namespace vk::fe::wiz
