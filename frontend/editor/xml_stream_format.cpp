#include "frontend/editor/xml_stream_format.hpp"

#include <cctype>

namespace vk::fe {

namespace {

bool has(const std::string& s, const char* phrase) { return s.find(phrase) != std::string::npos; }

std::string strip(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string strip_left(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

void replace_all(std::string& s, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
    s.replace(p, what.size(), with);
}

std::string nbsp(std::string s) {
  replace_all(s, " ", "&#160;");
  return s;
}

// Letters that mark a name or a heading; D and E are left out so that
// exponents of numbers do not count.
bool has_name_letter(const std::string& s, bool underscore) {
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '_' && underscore) return true;
    if (std::isalpha(u) && c != 'D' && c != 'E' && u < 128) return true;
  }
  return false;
}

std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  std::string t = strip(line);
  while (!t.empty()) {
    const auto b = t.find(' ');
    out.push_back(t.substr(0, b));
    if (b == std::string::npos) break;
    t = strip_left(t.substr(b));
  }
  return out;
}

// A named cell cut from the front of rest: the text before the first blank;
// empty (rest kept whole) when no blank is left.
std::string cut(std::string& rest) {
  const auto b = rest.find(' ');
  if (b == std::string::npos) return {};
  std::string cell = rest.substr(0, b);
  rest = strip_left(rest.substr(b));
  return cell;
}

std::string cell(const char* name, const std::string& text) {
  return std::string("      <") + name + ">" + text + "</" + name + ">";
}

std::string padded(const std::string& token) {
  if (!token.empty() && token[0] == '-') return "      <COL><VAL>" + token + "</VAL></COL>";
  return "      <COL><VAL>&#160;" + token + "</VAL></COL>";
}

std::string plain(const std::string& token) { return "      <COL><VAL>" + token + "</VAL></COL>"; }

const char* const kEmptyCell = "      <COL><VAL></VAL></COL>";

}  // namespace

std::string xml_escape_line(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '&')
      out += "&#38;";
    else if (c == '<')
      out += "&#60;";
    else if (c == '>')
      out += "&#62;";
    else if (static_cast<unsigned char>(c) < 32 && c != '\t')
      out += ' ';  // control characters are not allowed in XML text
    else
      out += c;
  }
  return out;
}

std::vector<std::string> XmlStreamFormat::AddOutput(const std::string& text, int kind,
                                                    bool flush_each_line, bool* scroll_to_end) {
  pieces_.clear();
  // Lines handed over together are classified one by one; a final CR LF ends
  // the last line and starts none.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    lines.push_back(text.substr(start, p - start));
  if (start < text.size() || lines.empty()) lines.push_back(text.substr(start));
  for (const std::string& raw : lines) {
    std::string line = raw;
    replace_all(line, "\r", "");
    replace_all(line, "\n", "");
    const std::string xml = FormatLine(xml_escape_line(line), kind);
    if (!m_bInBlock || flush_each_line) {
      if (flush_each_line) CloseBlock();
      if (!m_strBlock.empty()) {
        FormatOutput("<OUTPUT>" + m_strBlock + "</OUTPUT>");
        m_strBlock.clear();
      }
      FormatOutput("<OUTPUT>" + xml + "</OUTPUT>");
    }
  }
  if (scroll_to_end) *scroll_to_end = !m_bInBlock;
  return std::move(pieces_);
}

void XmlStreamFormat::Clear() {
  m_strBlock.clear();
  // A block cut off by the clear leaves no closing tag behind: the next table
  // opens its own block.
  m_strClosingTag.clear();
  m_strVarCovFirst.clear();
  m_strCorrelFirst.clear();
  m_strPrintPlain.clear();
  m_strReadPlain.clear();
  m_bInBlock = m_nTableKind = m_nBlankSkip = m_bConstantDigits = 0;
  m_bPrintHead = m_bReadHead = m_bOverallMean = m_bCommandContinued = 0;
  m_bPlainBlock = m_bAsymptotic = m_bConditionalBoxCox = 0;
}

void XmlStreamFormat::FormatOutput(const std::string& text) {
  static const std::string end = "</OUTPUT>";
  std::size_t start = 0;
  for (std::size_t p; (p = text.find(end, start)) != std::string::npos; start = p + end.size()) {
    std::string piece = text.substr(start, p + end.size() - start);
    // A closing tag alone (the end of a command's piece) shows nothing.
    if (piece != end) pieces_.push_back(std::move(piece));
  }
}

void XmlStreamFormat::FlushBlock() {
  if (m_strBlock.empty() && m_strClosingTag.empty()) return;
  m_strBlock += m_strClosingTag;
  m_strClosingTag.clear();
  FormatOutput("<OUTPUT>" + m_strBlock + "</OUTPUT>");
  m_strBlock.clear();
}

void XmlStreamFormat::OpenBlock(const char* name) {
  if (!m_strClosingTag.empty()) return;
  m_strBlock += std::string("<") + name + ">";
  m_strClosingTag = std::string("</") + name + ">";
}

void XmlStreamFormat::CloseBlock() {
  if (!m_strClosingTag.empty()) {
    m_nTableKind = kNone;
    m_strBlock += m_strClosingTag;
    m_strClosingTag.clear();
  }
  m_strVarCovFirst.clear();
  m_strCorrelFirst.clear();
  m_strPrintPlain.clear();
  m_strReadPlain.clear();
  m_bCommonObs = m_bConstantDigits = m_bPrintHead = m_bReadHead = m_bOverallMean = 0;
  m_bCommandContinued = m_bPlainBlock = m_bAsymptotic = m_bConditionalBoxCox = 0;
}

bool XmlStreamFormat::IsRawOutputCommand() const {
  static const char* const words[] = {
      "CHECKOUT", "PLOT",    "EXEC",  "DEMO",      "HELP", "CONFID", "DIST",  "TEST", "ARIMA",
      "COINT",    "DIAGNOS", "FUZZY", "GME",       "HET",  "MLE",    "COEF",  "POOL", "LOGIT",
      "TOBIT",    "SMOOTH",  "STOCK", "PORTFOLIO", "CALL", "LP",     "INDEX", "PC",   "FC"};
  for (const char* w : words)
    if (has(m_strCommand, w)) return true;
  return false;
}

bool XmlStreamFormat::IsSysInfoLine(const std::string& line) {
  static const char* const phrases[] = {
      "BY GRID SEARCH TO ACCURACY",
      "TYPE IN YOUR DATA FOR",
      "REQUIRED MEMORY IS",
      "TRIANGLE PRINTED",
      "DEGREES OF FREEDOM",
      "THE BANDWIDTH/SMOOTHING PARAMETER IS SET BY DEFAULT",
      "COMMAND STRUCTURE:",
      "OPTION IN EFFECT",
      "EXOGENOUS VARIABLES",
      "POSSIBLE ENDOGENOUS VARIABLES",
      "R-SQUARE DEFINITIONS BASED ON BUSE",
      "GTRANSPOSE*INVERSE(H)*G STATISTIC",
      "COMPLEX ROOTS - AUTOREGRESSIVE PROCESS DISPLAYS PSEUDO PERIODIC BEHAVIOUR",
      "WITH DAMPED SINE WAVE",
      "RIGHT-HAND SIDE VARIABLES IN SYSTEM"};
  for (const char* p : phrases)
    if (has(line, p)) return true;
  return false;
}

bool XmlStreamFormat::IsAmemiyaLine(const std::string& line) {
  return has(line, "AMEMIYA PREDICTION CRITERION");
}
bool XmlStreamFormat::IsCravenWahbaLine(const std::string& line) {
  return has(line, "CRAVEN-WAHBA (1979)") || has(line, "#_");
}
bool XmlStreamFormat::IsCompletionLine(const std::string& line) {
  return has(line, " ...COMPLETED");
}

bool XmlStreamFormat::IsEstimationTitle(const std::string& line) {
  static const char* const titles[] = {"OLS ESTIMATION",
                                       "LEAST SQUARES ESTIMATION",
                                       "LEAST SQUARES SECOND-ORDER AUTOCORRELATION",
                                       "BOX-COX REGRESSION",
                                       "BAYESIAN (GEWEKE) INEQUALITY CONSTRAINED ESTIMATION",
                                       "DECOMPOSITION",
                                       "GLS ESTIMATION",
                                       "NONLINEAR TWO-STAGE LEAST SQUARES",
                                       "MAXIMUM LIKELIHOOD ESTIMATION",
                                       "LEAST ABSOLUTE ERRORS REGRESSION",
                                       "GENERALIZED METHOD OF MOMENTS ESTIMATION",
                                       "THREE STAGE LEAST SQUARES"};
  for (const char* t : titles)
    if (has(line, t)) return true;
  return false;
}

std::string XmlStreamFormat::FormatLine(const std::string& line_in, int kind) {
  std::string line = line_in;
  std::string result;

  // Table detection: the first phrase that matches sets the kind.
  auto detect = [&](int table, int head_rows = -1) {
    m_nTableKind = table;
    m_bInBlock = 1;
    if (head_rows >= 0) m_nHeadRows = head_rows;
  };
  if (has(line, "ITERATION          RHO               LOG L.F.            SSE") ||
      has(line, "ITERATION  RHO1      RHO2        SSE            SSE/N         LOG.L.F.") ||
      has(line, "OBSERVATION  LOWERBOUND    UPPERBOUND     INTEGRAL") ||
      has(line, "ITERATION LAMBDA   LOG-L.F.      GRADIENT"))
    detect(kColumns, 1);
  else if (has(line, "ASYMPTOTIC  ASYMPTOTIC  ASYMPTOTIC") ||
           has(line, "TESTS ON LAGGED COEFFICIENTS"))
    detect(kColumns, 2);
  else if (has(line, "STOCK TECHNICAL ANALYSIS -"))
    detect(kColumns, 3);
  else if (has(line, "DIFFERENCE BETWEEN TWO SAMPLES TESTS"))
    detect(kTwoSamples);
  else if (has(line, "DATA        PDF        CDF        1-CDF"))
    detect(kDistrib);
  else if (has(line, "MEAN        ST. DEV      VARIANCE"))
    detect(kStatistics);
  else if (has(line, "ANALYSIS OF VARIANCE -"))
    detect(kAnova);
  else if (has(line, "VARIANCE-COVARIANCE MATRIX OF COEFFICIENTS"))
    detect(kVarCov);
  else if (has(line, "CORRELATION MATRIX OF VARIABLES") ||
           has(line, "COVARIANCE MATRIX OF VARIABLES"))
    detect(kCorrelation);
  else if (has(line, "STANDARD   T-RATIO") && has(line, "VARIABLE") && has(line, "ESTIMATED"))
    detect(kRegression);
  else if (has(line, "GOODNESS OF FIT TEST FOR NORMALITY OF RESIDUALS"))
    detect(kGoodnessOfFit);
  else if (has(line, "RUNS TEST"))
    detect(kRuns);
  else if (has(line, "RESIDUAL    RSTUDENT    HT    COVRAT     DFFITS   DFFIT"))
    detect(kInfluence);
  else if (has(line, "DFBETAS:"))
    detect(kDfbetas);

  // A recogniser that does not take the line ends its table; the line is
  // then classified again as if no table were open.
  auto table_ended = [&]() {
    m_bInBlock = 0;
    m_nTableKind = kNone;
    CloseBlock();
    FlushBlock();
    return FormatLine(line_in, kind);
  };

  if (has(line, "INPUT FILE COMPLETED")) {
    m_bInBlock = 0;
  } else if (kind >= 1 && kind <= 3) {
    m_bInBlock = 0;
    static const char* const tags[] = {"", "WARNING", "ERROR", "NOTE"};
    result = std::string("<") + tags[kind] + ">" + line + "</" + tags[kind] + ">";
  } else if (m_bCommandContinued) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    replace_all(line, "|", "");
    m_strBlock += "</OUTPUT><OUTPUT><COMMAND>" + line + "</COMMAND>";
    if (!has(line, "&#38;")) m_bInBlock = m_bCommandContinued = 0;
  } else if (line.empty()) {
    if (m_nBlankSkip > 0) {
      --m_nBlankSkip;
    } else {
      m_bInBlock = 0;
      result = "<BLANKLINE></BLANKLINE>";
    }
  } else if (has(line, "Welcome to VOSKET")) {
    result = "<WELCOME>" + line + "</WELCOME>";
    m_bInBlock = 0;
  } else if (has(line, "|_")) {
    m_bInBlock = 0;
    replace_all(line, "|_", "");
    line = strip_left(line);
    if (!line.empty() && line[0] == '=') {
      // The front end's own housekeeping commands are not the user's output.
    } else if (!line.empty() && line[0] == '*') {
      result = "<COMMENT>" + line + "</COMMENT>";
    } else {
      std::string t = strip(line);
      std::string word = t.substr(0, t.find(' '));
      for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      m_strCommand = word;
      if (!has(line, "&#38;")) {
        result = "<COMMAND>" + line + "</COMMAND></OUTPUT>";
      } else {
        // A continued command is a block of its own; what another block
        // gathered is shown first.
        FlushBlock();
        m_bCommandContinued = 1;
        m_strBlock = "<COMMAND>" + line + "</COMMAND>";
        m_strClosingTag = "</OUTPUT>";
        m_bInBlock = 1;
      }
    }
  } else if (IsRawOutputCommand()) {
    if (m_strClosingTag.empty()) {
      m_strBlock += "<PLAIN>";
      m_strClosingTag = "</PLAIN>";
    }
    line = nbsp(line);
    m_strBlock += "<TEXT><LINE>" + line + "</LINE></TEXT>";
    m_bInBlock = 1;
    result = "<RAW>" + line + "</RAW>";
  } else if (has(line, "**** STEPWISE REGRESSION ****") ||
             has(line, std::string(70, '-').c_str()) ||
             has(line, "OBSERVATION           OBSERVED         PREDICTED      CALCULATED") ||
             has(line, "MULTIPLE POINT") ||
             has(line, "OBS.   OBSERVED     PREDICTED   CALCULATED")) {
    if (m_strClosingTag.empty()) {
      m_strBlock += "<PLAIN>";
      m_strClosingTag = "</PLAIN>";
    }
    m_strBlock += "<TEXT><LINE>" + nbsp(line) + "</LINE></TEXT>";
    m_bInBlock = m_bPlainBlock = 1;
  } else if (m_bPlainBlock && m_bInBlock) {
    m_strBlock += "<TEXT><LINE>" + nbsp(line) + "</LINE></TEXT>";
  } else if (has(line, "MODEL SELECTION TESTS")) {
    result = "<H1>" + line + "</H1>";
    m_bInBlock = 0;
  } else if (m_nTableKind == kStatistics) {
    FormatStatistics(line);
  } else if (m_nTableKind == kAnova) {
    FormatAnova(line);
  } else if (m_nTableKind == kVarCov) {
    FormatVarCov(line);
  } else if (m_nTableKind == kRegression) {
    FormatOlsRegression(line);
  } else if (m_nTableKind == kCorrelation) {
    FormatCorrelation(line);
  } else if (m_nTableKind == kTwoSamples) {
    FormatTwoSamples(line);
  } else if (m_nTableKind == kInfluence) {
    if (!FormatInfluence(line)) return table_ended();
  } else if (m_nTableKind == kDfbetas) {
    if (!FormatDfbetas(line)) return table_ended();
  } else if (has(m_strCommand, "PRINT")) {
    FormatPrint(line);
  } else if (has(m_strCommand, "READ")) {
    FormatRead(line);
  } else if (m_nTableKind == kGoodnessOfFit) {
    FormatGoodnessOfFit(line);
  } else if (m_nTableKind == kDistrib) {
    if (!FormatDistrib(line)) return table_ended();
  } else if (m_nTableKind == kRuns) {
    FormatRuns(line);
  } else if (has(line, "=")) {
    FormatEstimationNotes(line);
  } else if (has(line, "CURRENT WORKING DIRECTORY IS") || has(line, "Try out the above commands")) {
    m_bInBlock = 0;
    result = "<DIR>" + line + "</DIR>";
  } else if (IsSysInfoLine(line)) {
    m_bInBlock = 0;
    result = "<SYSINFO>" + line + "</SYSINFO>";
  } else if (IsEstimationTitle(line)) {
    result = "<H2>" + line + "</H2>";
    m_bInBlock = 0;
  } else if (m_nTableKind == kColumns) {
    const std::string g(1, kGlue);
    replace_all(line, "LOG L.F.", "LOG-L.F.");
    if (has(line, "ASYMPTOTIC  ASYMPTOTIC  ASYMPTOTIC"))
      replace_all(line, "ASYMPTOTIC  ASYMPTOTIC  ASYMPTOTIC",
                  g + " " + g + " ASYMPTOTIC  ASYMPTOTIC  ASYMPTOTIC");
    replace_all(line, "ESTIMATE    VARIANCE    ST.ERROR     T-RATIO",
                g + " ESTIMATE    VARIANCE    ST.ERROR     T-RATIO");
    replace_all(line, "TESTS ON LAGGED COEFFICIENTS",
                "TESTS" + g + "ON" + g + "LAGGED" + g + "COEFFICIENTS");
    replace_all(line, "MEAN LAG", "MEAN" + g + "LAG");
    replace_all(line, "STD ERROR", "STD" + g + "ERROR");
    replace_all(line, "STOCK TECHNICAL ANALYSIS -",
                "STOCK" + g + "TECHNICAL" + g + "ANALYSIS" + g + "-");
    replace_all(line, "PERIOD FIRST ORDER  MOVING AVERAGE",
                "PERIOD" + g + "FIRST" + g + "ORDER" + g + "MOVING" + g + "AVERAGE");
    FormatTests(line);
  } else if (IsAmemiyaLine(line) || IsCravenWahbaLine(line) || IsCompletionLine(line)) {
    const char* tag = IsAmemiyaLine(line) ? "L1" : IsCravenWahbaLine(line) ? "L2" : "L3";
    m_bInBlock = 0;
    result = std::string("<") + tag + ">" + nbsp(line) + "</" + tag + ">";
  } else {
    const std::string t = strip(line);
    if (t == "ASYMPTOTIC") m_bAsymptotic = 1;
    if (has(t, "CONDITIONAL") && has(t, "BOX-COX")) m_bConditionalBoxCox = 1;
    if (!m_bAsymptotic && !m_bConditionalBoxCox) {
      m_bInBlock = 0;
      result = "<RAW>" + nbsp(line) + "</RAW>";
    }
  }

  if (!m_bInBlock) CloseBlock();
  return result;
}

void XmlStreamFormat::FormatOlsRegression(const std::string& line) {
  if (m_strClosingTag.empty()) {
    OpenBlock("OLSREGRESS");
    return;
  }
  if (has(line, "P-VALUE CORR.") && has(line, "COEFFICIENT  AT MEANS")) {
    m_strBlock += "    <HEADING>";
    m_strBlock += cell("TVN", "Variable Name") + cell("TEC", "Estimated Coefficient");
    if (m_bAsymptotic && m_bConditionalBoxCox) {
      m_strBlock += cell("TSE", "Standard Error (Conditional Asymptotic)") +
                    cell("TTR", "T-Ratio (Conditional Asymptotic)");
      m_bAsymptotic = 0;
    } else if (m_bAsymptotic) {
      m_strBlock +=
          cell("TSE", "Standard Error (Asymptotic)") + cell("TTR", "T-Ratio (Asymptotic)");
      m_bAsymptotic = 0;
    } else {
      m_strBlock += cell("TSE", "Standard Error") + cell("TTR", "T-Ratio");
    }
    const auto df = line.find("DF ");
    std::string dof;
    if (df != std::string::npos) dof = df >= 5 ? line.substr(df - 5, 5) : line.substr(0, df);
    m_strBlock += cell("TPP", "p-Value (" + dof + "DF)");
    if (m_bConditionalBoxCox) {
      m_strBlock += cell("TPC", "Partial Correlation (BOX-COX)");
      m_bConditionalBoxCox = 0;
    } else {
      m_strBlock += cell("TPC", "Partial Correlation");
    }
    m_strBlock += cell("TSC", "Standardised Coefficient") + cell("TEM", "Elasticity at Means");
    m_strBlock += "    </HEADING>";
    return;
  }
  std::string rest = strip(line);
  m_strBlock += "    <ROW>";
  m_strBlock += cell("VN", cut(rest));
  m_strBlock += cell("EC", cut(rest));
  m_strBlock += cell("SE", cut(rest));
  m_strBlock += cell("TR", cut(rest));
  // The p-value may be printed against a negative partial correlation.
  std::string pp;
  const auto b = rest.find(' ');
  if (b != std::string::npos && b > 6) {
    const auto dash = rest.find('-');
    const std::size_t n = dash != std::string::npos && dash <= 6 ? dash : 5;
    pp = rest.substr(0, n);
    rest = strip_left(rest.substr(n));
  } else {
    pp = cut(rest);
  }
  m_strBlock += cell("PP", pp);
  m_strBlock += cell("PC", cut(rest));
  m_strBlock += cell("SC", cut(rest));
  m_strBlock += cell("EM", rest);
  m_strBlock += "    </ROW>";
}

void XmlStreamFormat::FormatAnova(const std::string& line) {
  if (has(line, "- OVERALL MEAN")) m_bOverallMean = 1;
  OpenBlock(m_bOverallMean ? "TWO_ANOVA" : "ANOVA");
  if (has(line, "ANALYSIS OF VARIANCE -")) {
    m_strBlock += "<HAN>" + line + "</HAN>";
  } else if (has(line, "SS") && has(line, "DF") && has(line, "MS")) {
    m_strBlock += "    <HEADING>" + cell("TVN", "") + cell("TSS", "SS") + cell("TDF", "DF") +
                  cell("TMS", "MS");
    if (has(line, " F")) m_strBlock += cell("TF", "F");
    if (m_bOverallMean) m_strBlock += cell("TP", "p-Value");
    m_strBlock += "    </HEADING>";
  } else {
    std::string rest = strip(line);
    m_strBlock += "    <ROW>";
    for (const char* name : {"VN", "SS", "DF"}) m_strBlock += cell(name, cut(rest));
    std::string ms = cut(rest);
    if (ms.empty()) std::swap(ms, rest);
    m_strBlock += cell("MS", ms);
    if (m_bOverallMean) {
      m_strBlock += cell("F", cut(rest));
      m_strBlock += cell("P", rest);
    } else if (has(rest, "P-VALUE")) {
      m_strBlock += cell("F2", rest);
    } else if (!rest.empty()) {
      m_strBlock += cell("F1", rest);
    }
    m_strBlock += "    </ROW>";
  }
}

void XmlStreamFormat::FormatStatistics(const std::string& line) {
  OpenBlock("STATISTICS");
  if (has(line, ".NOTE.")) {
    const auto h = m_strBlock.rfind("    <HEADING>");
    const std::string com = "<STATCOM>" + strip_left(line) + "</STATCOM>";
    // Without a heading yet, the note goes at the end of the block.
    if (h == std::string::npos)
      m_strBlock += com;
    else
      m_strBlock.insert(h + 2, com);
    return;
  }
  if (has(line, "USING COMMON OBSERVATIONS")) {
    m_bCommonObs = 1;
    const std::string com = "<STATCOM>Using Common Observations</STATCOM>";
    const auto h = m_strBlock.rfind("<HEADING>");
    if (h == std::string::npos)
      m_strBlock += com;
    else
      m_strBlock.insert(h + 9, com);
  }
  if (has(line, "MEAN        ST. DEV      VARIANCE")) {
    m_strBlock += "    <HEADING>" + cell("TVN", "Name") + cell("TN", "N") + cell("TMN", "Mean") +
                  cell("TSD", "St. Dev") + cell("TV", "Variance");
    if (!m_bCommonObs) m_strBlock += cell("TMI", "Minimum") + cell("TMX", "Maximum");
    if (has(line, "CONSTANT-DIGITS")) {
      m_bConstantDigits = 1;
      m_strBlock += "    <TCV>Coefficient of Variation</TCV>    <TCD>Constant-Digits</TCD>";
    }
    m_strBlock += "    </HEADING>";
    return;
  }
  std::string rest = strip(line);
  m_strBlock += "    <ROW>";
  for (const char* name : {"VN", "N", "MN", "SD"}) m_strBlock += cell(name, cut(rest));
  if (m_bCommonObs) {
    m_strBlock += cell("V", rest);
  } else {
    for (const char* name : {"V", "MI"}) m_strBlock += cell(name, cut(rest));
    if (m_bConstantDigits) {
      for (const char* name : {"MX", "CV"}) m_strBlock += cell(name, cut(rest));
      m_strBlock += cell("CD", rest);
    } else {
      m_strBlock += cell("MX", rest);
    }
  }
  m_strBlock += "    </ROW>";
}

void XmlStreamFormat::FormatTwoSamples(const std::string& line) {
  OpenBlock("TWOSAMPLES");
  if (has(line, "DIFFERENCE BETWEEN TWO SAMPLES TESTS")) {
    m_strBlock += "    <HEADING>" + cell("C1", "Difference Between Two Samples Tests") +
                  cell("C2", "Statistic") + cell("C3", "D.F.") + cell("C4", "") +
                  cell("C5", "P-Value") + "    </HEADING>";
    return;
  }
  std::string rest = strip(line);
  std::string c1;
  const auto colon = rest.find(':');
  if (colon != std::string::npos) {
    c1 = rest.substr(0, colon + 1);
    rest = strip_left(rest.substr(colon + 1));
  }
  m_strBlock += "    <ROW>" + cell("C1", c1);
  for (const char* name : {"C2", "C3"}) m_strBlock += cell(name, cut(rest));
  m_strBlock += cell("C4", has(line, "F-TEST OF EQUAL VARIANCES:") ? cut(rest) : std::string());
  m_strBlock += cell("C5", rest) + "    </ROW>";
}

bool XmlStreamFormat::FormatInfluence(const std::string& line) {
  if (m_strClosingTag.empty()) {
    OpenBlock("INFLUENCE");
  } else if (!has(m_strBlock, "<INFLUENCE>")) {
    m_strBlock += m_strClosingTag + "</OUTPUT><OUTPUT><INFLUENCE>";
    m_strClosingTag = "</INFLUENCE>";
  }
  if (has(line, "RESIDUAL    RSTUDENT    HT    COVRAT     DFFITS   DFFIT")) {
    m_strBlock += "    <HEADING>" + cell("TN", "") + cell("TRS", "Residual") +
                  cell("TRT", "R-Student") + cell("THT", "HT") + cell("TCV", "Cov Rat") +
                  cell("TDFS", "DF Fits") + cell("TDF", "DF Fit") + "    </HEADING>";
    return true;
  }
  if (has_name_letter(line, false)) return false;
  std::string rest = strip(line);
  m_strBlock += "    <ROW>";
  for (const char* name : {"N", "RS", "RT"}) m_strBlock += cell(name, cut(rest));
  const std::string ht = cut(rest);
  m_strBlock += cell("HT", ht);
  // Cov Rat has the width of HT: the next number may follow without a blank.
  std::string cv = rest.substr(0, ht.size());
  rest = strip_left(rest.substr(std::min(ht.size(), rest.size())));
  m_strBlock += cell("CV", cv);
  m_strBlock += cell("DFS", cut(rest));
  m_strBlock += cell("DF", rest) + "    </ROW>";
  return true;
}

void XmlStreamFormat::FormatTests(const std::string& line_in) {
  m_bInBlock = 1;
  OpenBlock("BASIC");
  std::string line = line_in;
  replace_all(line, "|", " ");
  const char* row = "ROW";
  if (m_nHeadRows >= 1) {
    --m_nHeadRows;
    const std::string g(1, kGlue);
    row = has(line, ("TESTS" + g + "ON" + g + "LAGGED" + g + "COEFFICIENTS").c_str()) ? "TITLE"
                                                                                      : "HEAD";
  }
  m_strBlock += std::string("    <") + row + ">";
  for (const std::string& t : tokens(line)) m_strBlock += padded(t);
  if (std::string(row) != "ROW") replace_all(m_strBlock, std::string(1, kGlue), "&#160;");
  m_strBlock += std::string("    </") + row + ">";
}

void XmlStreamFormat::FormatEstimationNotes(const std::string& line) {
  static const char* const raw[] = {"FUNCTION VALUE",
                                    "SEC.   ITER. NO.",
                                    "GTRANSPOSE*INVERSE(H)*",
                                    "MAXIMUM ITERATIONS, CONVERGENCE",
                                    "LOG OF DETERMINANT OF SIGMA",
                                    "USING AUTCOV LAG LENGTH"};
  for (const char* p : raw)
    if (has(line, p)) {
      FlushBlock();
      m_strBlock = "<RAW>" + line + "</RAW>";
      return;
    }
  if (has(line, "LOG-LIKELIHOOD FUNCTION=") || has(line, "TEST OF OVERIDENTIFYING RESTRICTIONS") ||
      (has(line, "LAG FOR") && has(line, "RANGE")) ||
      (has(line, "LOG L.F.") && has(line, "AT RHO")) || has(line, "F TEST ON RESTRICTIONS") ||
      has(line, "_DO") || has(line, "EXECUTION BEGINNING FOR DO LOOP") ||
      has(line, "EXECUTION FINISHED FOR DO LOOP")) {
    FlushBlock();
    m_strBlock = "<L2>" + line + "</L2>";
    return;
  }
  m_bInBlock = 1;
  m_nTableKind = kNotes;
  OpenBlock("TESTS");
  auto test = [this](const std::string& name, const std::string& value) {
    m_strBlock += "<TEST><T>" + name + "</T><V>" + value + "</V></TEST>";
  };
  const auto eq = line.find('=');
  if (line.find('=', eq + 1) == std::string::npos) {
    const std::string name = strip(line.substr(0, eq));
    std::string value = strip(line.substr(eq + 1));
    auto at = value.find("WITH");
    if (at == std::string::npos) at = value.find("STD. ERROR OF TEST VALUE");
    if (at == std::string::npos) {
      test(name, value);
      return;
    }
    const std::string comment = value.substr(at);
    value = value.substr(0, at > 0 ? at - 1 : 0);
    test(name, value);
    m_strBlock += "<TEST><C>" + comment + "</C><V></V></TEST>";
    return;
  }
  std::string rest = strip_left(line);
  while (!rest.empty()) {
    const auto e = rest.find('=');
    std::string name = e == std::string::npos ? std::string() : rest.substr(0, e);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string after = strip_left(e == std::string::npos ? rest : rest.substr(e + 1));
    const auto b = after.find(' ');
    test(name, strip(after.substr(0, b)));
    rest = b == std::string::npos ? std::string() : strip_left(after.substr(b + 1));
  }
}

void XmlStreamFormat::MatrixRow(const std::string& line, std::string& first) {
  const auto toks = tokens(line);
  bool stored_now = false;
  if (first.empty() && !toks.empty()) {
    first = toks.front();
    stored_now = true;
  }
  m_strBlock += "    <ROW>";
  for (std::size_t i = 0; i < toks.size(); ++i) {
    // A row that repeats the first name starts one column further right.
    if (toks[i] == first && !(stored_now && i == 0)) m_strBlock += kEmptyCell;
    m_strBlock += plain(toks[i]);
  }
  m_strBlock += "    </ROW>";
}

void XmlStreamFormat::FormatCorrelation(const std::string& line) {
  OpenBlock("CORREL");
  if (has(line, "CORRELATION MATRIX OF VARIABLES") || has(line, "COVARIANCE MATRIX OF VARIABLES")) {
    m_strBlock += "<HCORREL>" + line + "</HCORREL>";
    m_nBlankSkip = 2;
    return;
  }
  if (m_nBlankSkip > 0) return;
  MatrixRow(line, m_strCorrelFirst);
}

void XmlStreamFormat::FormatVarCov(const std::string& line) {
  OpenBlock("VARCOV");
  if (has(line, "VARIANCE-COVARIANCE MATRIX OF COEFFICIENTS")) {
    m_strBlock += "<HVC>" + line + "</HVC>";
    return;
  }
  MatrixRow(line, m_strVarCovFirst);
}

bool XmlStreamFormat::FormatDfbetas(const std::string& line) {
  if (m_strClosingTag.empty()) {
    OpenBlock("DFBETAS");
    m_strBlock += "    <DFHEAD>";
    for (const std::string& t : tokens(line)) m_strBlock += padded(t);
    m_strBlock += "    </DFHEAD>";
    return true;
  }
  if (!has(line, "Inf") && has_name_letter(line, true)) return false;
  const std::string t = strip(line);
  const std::string first = t.substr(0, t.find(' '));
  m_strBlock += has(first, ".") ? "    <ROW><COL><VAL>&#160;</VAL></COL>" : "    <ROW>";
  for (const std::string& tok : tokens(line)) m_strBlock += padded(tok);
  m_strBlock += "    </ROW>";
  return true;
}

bool XmlStreamFormat::FormatDistrib(const std::string& line) {
  OpenBlock("DISTRIB");
  if (has(line, "DATA        PDF        CDF        1-CDF")) {
    m_strBlock += "<HDISTRIB>" + line + "</HDISTRIB>";
  } else if (has(line, "TR")) {
    m_strBlock += "<TRDISTRIB>" + line + "</TRDISTRIB>";
  } else if (has(line, "ROW")) {
    m_strBlock += "    <ROW>";
    for (const std::string& t : tokens(line)) m_strBlock += plain(t);
    m_strBlock += "    </ROW>";
  } else {
    return false;
  }
  return true;
}

void XmlStreamFormat::FormatGoodnessOfFit(const std::string& line) {
  OpenBlock("GF");
  if (has(line, "GOODNESS OF FIT TEST FOR NORMALITY OF RESIDUALS")) {
    m_strBlock += "<HGF>" + line + "</HGF>";
    return;
  }
  m_strBlock += "    <ROW>";
  for (const std::string& t : tokens(line)) m_strBlock += plain(t);
  m_strBlock += "    </ROW>";
  if (has(line, "EXPECTED")) m_bInBlock = 0;
}

void XmlStreamFormat::FormatRuns(const std::string& line) {
  m_strBlock += m_strClosingTag;
  FormatOutput("<OUTPUT>" + m_strBlock + "</OUTPUT>");
  m_strBlock = "<RUNS>";
  m_strClosingTag = "</RUNS>";
  m_bInBlock = 0;
  m_strBlock += "<HRUN>Runs Test</HRUN>";
  std::string t = strip(line);
  const auto colon = t.find(':');
  t = strip_left(colon == std::string::npos ? t : t.substr(colon + 1));
  auto upto_comma = [&t]() {
    const auto c = t.find(',');
    std::string part = t.substr(0, c);
    t = c == std::string::npos ? std::string() : strip_left(t.substr(c + 1));
    return part;
  };
  m_strBlock += "    <ROW>";
  m_strBlock += plain(upto_comma());
  m_strBlock += plain(upto_comma());
  m_strBlock += plain(upto_comma());
  const auto normal = t.find("NORMAL");
  m_strBlock += plain(t.substr(0, normal));
  m_strBlock += plain(normal == std::string::npos ? std::string() : t.substr(normal));
  m_strBlock += "    </ROW>";
}

void XmlStreamFormat::FormatPrint(const std::string& line) { FormatListing(line, true); }
void XmlStreamFormat::FormatRead(const std::string& line) { FormatListing(line, false); }

void XmlStreamFormat::FormatListing(const std::string& line, bool print) {
  std::string& plain_text = print ? m_strPrintPlain : m_strReadPlain;
  int& head = print ? m_bPrintHead : m_bReadHead;
  const char* block = print ? "PRINT" : "READ";
  const std::string head_tag = print ? "PRINTHEAD" : "READHEAD";

  plain_text += "<PLAIN><TEXT><LINE>" + nbsp(line) + "</LINE></TEXT></PLAIN>";
  m_bInBlock = 1;
  OpenBlock(block);
  if (print && has(line, " BY ") && has(line, " MATRIX")) {
    head = 0;
    const std::string com = "<PRINTCOM>" + strip_left(line) + "</PRINTCOM>";
    const auto h = m_strBlock.rfind("<PRINTHEAD>");
    // Without a heading yet, the dimension line goes at the end of the block.
    if (h == std::string::npos)
      m_strBlock += com;
    else
      m_strBlock.insert(h - 1, com);
    return;
  }
  if (!print && ((has(line, "VARIABLES AND") && has(line, "OBSERVATIONS STARTING AT OBS")) ||
                 (has(line, "READ USES") && has(line, "FORMAT")) || has(line, "BEGINNING AT ROW") ||
                 (has(line, "SAMPLE RANGE") && has(line, "SET TO")))) {
    head = 0;
    m_strBlock += "<READCOM>" + line + "</READCOM>";
    return;
  }
  std::string row;
  if (!has_name_letter(line, true)) {
    head = 0;
    row = "ROW";
  } else {
    if (head) {
      // Two heading lines in a row: the output is not a table after all.
      m_strClosingTag.clear();
      m_nTableKind = kNone;
      m_strBlock = plain_text;
      return;
    }
    head = 1;
    if (m_strBlock.size() > 10) {
      CloseBlock();
      OpenBlock(block);
    }
    row = head_tag;
  }
  m_strBlock += "    <" + row + ">";
  for (const std::string& t : tokens(line)) m_strBlock += padded(t);
  m_strBlock += "    </" + row + ">";
}

}  // namespace vk::fe
