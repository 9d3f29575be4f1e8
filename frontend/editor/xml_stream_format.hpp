// The formatted output's line classifier and table recognisers: engine output
// lines in, XML pieces ("<OUTPUT>...</OUTPUT>") out. No widgets: the
// formatted output view transforms the pieces with the style sheet and shows
// them. Text is XML-escaped before it is classified, so engine text with
// "<", ">" or "&" never breaks a piece.
#pragma once

#include <string>
#include <vector>

namespace vk::fe {

// "&", "<" and ">" as numeric character references (they hold no letters, so
// the recognisers' letter tests are not disturbed).
std::string xml_escape_line(const std::string& line);

class XmlStreamFormat {
 public:
  // Table kinds of m_nTableKind.
  enum TableKind : int {
    kNone = 0,
    kNotes = 1,
    kDistrib = 2,
    kStatistics = 3,
    kAnova = 4,
    kVarCov = 5,
    kRegression = 6,
    kGoodnessOfFit = 7,
    kRuns = 9,
    kCorrelation = 10,
    kTwoSamples = 11,
    kInfluence = 12,
    kDfbetas = 13,
    kColumns = 14,
  };
  static constexpr char kGlue = '\xAC';

  // One hand-over of the output router: the text (lines joined by CR LF are
  // classified one by one) and its message class (0 plain, 1 warning, 2
  // error, 3 note). Returns the pieces to append, in order; scroll_to_end
  // tells whether no block is left open.
  std::vector<std::string> AddOutput(const std::string& text, int kind, bool flush_each_line,
                                     bool* scroll_to_end = nullptr);
  // The page was emptied: the formatting state starts again.
  void Clear();

  // Classifies one escaped line; returns its own XML (possibly empty).
  std::string FormatLine(const std::string& line, int kind);
  void CloseBlock();

  int tableKind() const { return m_nTableKind; }
  bool inBlock() const { return m_bInBlock != 0; }
  const std::string& command() const { return m_strCommand; }
  const std::string& block() const { return m_strBlock; }

 private:
  // Cuts text into pieces at each "</OUTPUT>" and queues them.
  void FormatOutput(const std::string& text);
  // Shows what the open block has gathered so far (used before text would
  // replace it).
  void FlushBlock();
  void OpenBlock(const char* name);

  bool IsRawOutputCommand() const;
  static bool IsSysInfoLine(const std::string& line);
  static bool IsAmemiyaLine(const std::string& line);
  static bool IsCravenWahbaLine(const std::string& line);
  static bool IsCompletionLine(const std::string& line);
  static bool IsEstimationTitle(const std::string& line);

  void FormatOlsRegression(const std::string& line);
  void FormatAnova(const std::string& line);
  void FormatStatistics(const std::string& line);
  void FormatTwoSamples(const std::string& line);
  // The recognisers that end their table at a line of another shape return
  // false for that line, which is then classified anew.
  bool FormatInfluence(const std::string& line);
  void FormatTests(const std::string& line);
  void FormatEstimationNotes(const std::string& line);
  void FormatCorrelation(const std::string& line);
  void FormatVarCov(const std::string& line);
  bool FormatDfbetas(const std::string& line);
  bool FormatDistrib(const std::string& line);
  void FormatGoodnessOfFit(const std::string& line);
  void FormatRuns(const std::string& line);
  void FormatPrint(const std::string& line);
  void FormatRead(const std::string& line);
  void FormatListing(const std::string& line, bool print);
  void MatrixRow(const std::string& line, std::string& first);

  std::vector<std::string> pieces_;

  std::string m_strBlock;
  std::string m_strClosingTag;
  int m_bInBlock = 0;
  int m_nTableKind = 0;
  std::string m_strVarCovFirst;
  std::string m_strCorrelFirst;
  int m_nBlankSkip = 0;
  int m_bCommonObs = 0;
  int m_bConstantDigits = 0;
  std::string m_strCommand;
  int m_bPrintHead = 0;
  std::string m_strPrintPlain;
  int m_bReadHead = 0;
  std::string m_strReadPlain;
  int m_bOverallMean = 0;
  int m_bCommandContinued = 0;
  int m_bPlainBlock = 0;
  int m_nHeadRows = 0;
  int m_bAsymptotic = 0;
  int m_bConditionalBoxCox = 0;
};

}  // namespace vk::fe
