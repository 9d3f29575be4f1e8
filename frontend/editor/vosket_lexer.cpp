/*
 * Holds the word tables of the command language and turns a text into character styles and fold
 * levels. The tables join the lists written here with the engine's command catalogue; they are
 * built on first use and not changed afterwards. ColouriseVosketDoc walks the text as a state
 * machine and looks its words up in those tables, and FoldVosketDoc then finds block commands by
 * the styles it left, so colouring has to come first. Both reach the text through LexAccessor,
 * which MemoryDocument provides over a plain string.
 */
#include "frontend/editor/vosket_lexer.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace vk::fe {

namespace {

// The pieces are joined by the language without a separator, so each piece must keep its closing
// blank; otherwise the last word of one line and the first of the next become a single word. The
// order of the words does not matter, as the readers put them into a set.
const char* const kCommandWords =
    "arima auto axisfmt bayes box call checkout coef coint compress confid copy delete del demo "
    "deriv diagnos diag dim display distrib do dump else end endif endo eq exec fc file fls "
    "format fuzzy genr gen1 goto gls gme graph help het if if1 index inst integ lambda logit lp "
    "matrix menu mle namefmt names nl nonpar ols par pause pc plot pls pool port portfolio print "
    "probit proc procend put qp read rename restore restrict rewind robust sample samp sampl set "
    "size skipif smooth sort stat stockgraph stock stop system test then time timefmt title tobit "
    "write 2sls ";

// The shortest abbreviation of a command word the lists take (the engine takes
// shorter ones too, but one or two letters at the start of a line are more
// often data or a variable than a command).
constexpr std::size_t kMinAbbreviation = 3;

// Option words of each command; several command words share one text.
struct OptionRow {
  const char* commands;  // blank-separated command words
  const char* options;   // blank-separated option words
};

// As in the command list, every piece but the last of a row needs its closing blank. A new option
// must go into the row of its command: option_texts finds the options of one command here, and
// option_word_text gathers the general option list from the same rows.
const OptionRow kOptionRows[] = {
    {"arima",
     "all anova dn graphac graphdata graphforc graphpac graphres iac log noconstant pcor pcov "
     "piter plotac plotdata plotforc plotpac plotres restrict start wide acf beg end coef cov fbeg "
     "fcse fend iter nar ndiff nlag nlagp nma nsar nsdiff nsma nspan pacf predict resid sigma "
     "start "
     "stderr stepsize teststat tratio"},
    {"auto",
     "anova dlag dn drop dump gf gs lininv linlog list loginv loglin loglog max miss ml noconstant "
     "nopiter pagan pcor pcov restrict rstat wide beg end coef conv cov gap iter noanova nmiss "
     "numarma order predict resid rho srho stderr tratio"},
    {"bayes", "noantithet normal psigma df nsamp outunit"},
    {"box",
     "accur all anova auto dn dump full gf list max noconstant pcor pcov restrict rstat tidwell ut "
     "beg end coef cov lambda lame lami lams noanova predict resid rho"},
    {"call put",
     "american black equal impvol barrier beg end dividend numtime optionp predictp predictv "
     "riskfree sigma strike strikeprice time up down"},
    {"coint", "dn dump log max beg end ndiff nlag resid siglevel teststat type"},
    {"confid",
     "append axis graph hold noaxis noblank nofplot nomid normal notplot nowide symbol wide coef1 "
     "coef2 commfile covar12 device df fcrit output points port tcrit var1 var2 xmax xmin ymax "
     "ymin"},
    {"copy", "fcol frow tcol trow"},
    {"delete del", "all alldata all_"},
    {"demo", "start"},
    {"diagnos",
     "acf backward bootlist chowtest ctest graph hansen het jackknife list max norecest "
     "norecresid nowhite nowide recest recresid recur reset wide bootsamp bootunit chowone gqobs "
     "mhet recunit siglevel"},
    {"distrib",
     "inverse llf nolist accuracy beg end bign bigx c cdf critical df dfvec df1 df2 eigenval h k "
     "kurtosis lambda limit mean n neigen noncen p pdf q s skewness type v var x"},
    {"dump",
     "addcom ascii data datcom fcom gencom inpcom iocom kadd lodcom macom nlcom ocom olscom optcom "
     "oscom rancom scncom syscom temcom vcom vlcom vname vplcom vtcom vtecom vticom"},
    {"fc",
     "afcse blup iblup dynamic fixed gf nogf list max meanpred noconstant percent upper beg end "
     "coef csnum estend fcse limit model ncross order poolse predict resid rho srho"},
    {"file",
     "cd close delete helpdemo input keyboard list output path plotpath procpath pwd screen temp"},
    {"fls",
     "graph max noconstant pcoef beg end coef delta predict resid append output device port "
     "commfile"},
    {"fuzzy",
     "dump graphdata graphrule median nolist nopmatrix nostandard passoc pbreak beg end cma "
     "degrees predict rma rules weight"},
    {"gls",
     "anova noanova blup dlag dn dump fullmat gf hetcov lininv linlog list loginv loglin loglog "
     "max noconstant nomulsigsq pcor pcov rstat ut beg end coef cov omega ominv pmatrix predict "
     "resid stderr tratio"},
    {"gme",
     "deviation lininv linlog list loginv loglin loglog noconstant pcov rstat beg end coef conv "
     "cov iter logeps piter predict qprior resid start stderr tratio uprior ventropy zentropy"},
    {"graph",
     "append axis axisfmt histo key line lineonly noaxis nokey time timefmt beg end commfile "
     "datafile device groups output port"},
    {"het",
     "dump lininv linlog list loginv loglin loglog max noconstant numcov numeric opgcov pcor pcov "
     "presamp rstat wide arch archm beg end coef conv cov garch gmatrix iter mach method model "
     "piter predict resid start stderr stdresid stepsize tratio"},
    {"index",
     "altern chain expend noaltern nolist base beg end divisia fisher laspeyres paasche qdivisia "
     "qfisher qlaspeyres qpaasche"},
    {"inst 2sls",
     "dn dump gf nogf list max noconstant noconexog pcor pcov restrict rstat beg end coef cov "
     "predict resid stderr tratio"},
    {"logit",
     "dump list log max noconstant nonorm pcor pcov replicate rstat beg end coef conv cov index "
     "iter piter predict stderr tratio weight"},
    {"lp", "dump min dslack dual iter primal pslack"},
    {"mle",
     "anova dump gf lininv linlog list lm loginv loglin loglog max noconstant nonorm numeric pcor "
     "pcov rstat beg end coef conv cov in out iter method predict piter resid stderr tratio type "
     "weight"},
    {"names", "list"},
    {"nl",
     "across auto drho dump eval genrvar list logden minfunc maxfunc noconexog nopsigma numcov "
     "numeric nonumeric opgcov pcov rstat same solve autcov beg end coef conv cov gmm gmmout in "
     "iter method dn nodn hybrid saiter saconv saupper salower saneps sans sant satrf saupfac "
     "salowfac ncoef order out piter predict resid sigma start stderr stepsize tratio zmatrix"},
    {"nonpar",
     "density graph list pcoef beg end brho coef delta fcse hatdiag incovar iter method predict "
     "resid rweights sigma smatrix smooth append output device port commfile"},
    {"ols",
     "anova noanova auxrsqr dfbetas dlag dn dump dwpvalue gf graph hetcov influence lininv linlog "
     "list loginv loglin loglog max noconstant nogf nomulsigsq nonorm order pcor pcov pil plush "
     "replicate restrict rstat ut autcov beg end coef coeff cov fe fx hatdiag idvar incoef incovar "
     "indw insig2 method pcinfo pcomp pe px pred predict resid ridge stderr tratio weight wide "
     "nowide npop"},
    {"pc",
     "cor list max pcollin pevec pfm prm raw scale beg end eval evec maxfact mineig nc pcinfo "
     "pcomp"},
    {"plot",
     "alternate histo hold noblank nopretty nosame nowide pause range same time wide beg end "
     "groups symbol xmax xmin ymax ymin"},
    {"pool",
     "anova ar1 corcoef beg blup dlag dn dump end full gf hetcov lininv linlog list loginv loglin "
     "loglog max mulsigsq noconstant nomulsigsq ols pcor pcov restrict rstat same ut beg end coef "
     "conv cov csindex iter ncross ntime predict resid rho stderr tratio fixed ut"},
    {"portfolio port",
     "equalweight graphdata graphfront graphline inrates list pfrontier shares weights beg end "
     "index returns riskfree risks wide"},
    {"print", "byvar nobyvar format newline newpage newsheet nonames nowide wide beg end"},
    {"probit",
     "dump list log max noconstant nonorm pcor pcov replicate rstat beg end coef conv cov imr "
     "index iter piter predict stderr tratio weight"},
    {"qp",
     "cholspec dump min negdef pdual unconstr conv diagr dual ifact iter lagrange lower lowscal "
     "meq method primal upper upscal zerotol"},
    {"read",
     "binary byvar nobyvar close db dif eof format list names norewind rewind beg end cols rows "
     "skiplines charvars"},
    {"restore", "citibase citinew unit"},
    {"robust",
     "fivequan gastwirt graph lae lininv linlog list loginv loglin loglog max noconstant pcor pcov "
     "rstat tukey uncor beg end coef conv cov delse diff iter multit predict resid stderr theta "
     "thetab thetae thetai tratio trim"},
    {"set",
     "batch byvar cc continue cputime delete doecho dump echo graph lastcom lcuc max nobyvar nocc "
     "nocontinue nodelete nodoecho noecho nograph nolcuc noskip nooutput nosample noscreen "
     "nostatus nowarn nowarnmiss nowarnskip nowide options output pause ranfix sample screen skip "
     "skipmiss noskipmiss status talk terminal timer trace warn warnskip warnmiss wide comlen "
     "maxcol missvalu outunit ranseed"},
    {"smooth",
     "additive arith central nocentral beg end emave mave nma nspan samave sfac weight hpfilter "
     "lambda"},
    {"sort", "desc list beg end"},
    {"stat",
     "all anova bartlett dn matrix max pcor pcov pcp pcpdev pfreq pmedian prankcor replicate wide "
     "beg end cor cov cp cpdev maxim mean medians minim modes rankcor stdev sums var weight "
     "sameobs sampsize npop stemplot"},
    {"stockgraph stock",
     "axisfmt ema graphdata graphma graphmacd graphvol list soma beg end bollinger boll malong "
     "mamacd mashort"},
    {"system",
     "dn dump full nofull nogf gf list max noconstant noconexog pcor pcov pinvev psigma restrict "
     "rstat coef coefmat conv cov in out iter piter predict resid sigma stderror tratio"},
    {"tobit",
     "dump list max negative noconstant nonorm pcor pcov upper beg end coef conv cov index iter "
     "limit piter predict stderr tratio weight"},
    {"write",
     "append binary nobyvar byvar close dif format names nonames norewind rewind wide xls beg end"},
};

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The engine's command keywords in lower case, from its catalogue (spare slots
// and the user-menu slots, which never match typed input, left out).
const std::vector<std::string>& catalogue_keywords() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
// Each entry of the included catalogue expands to one emplace_back of its English keyword; the
// other arguments are dropped.
#define VK_COMMAND(number, id, english, french, menu, star, title, cls, err, controller) \
  out.emplace_back(english);
#include "engine/core/command_catalogue.def"
#undef VK_COMMAND
    std::vector<std::string> kept;
    for (const auto& w : out) {
      // Filtering keeps the catalogue's order and the result must not be sorted:
      // catalogue_command_of takes the first keyword that fits, so the order decides which command
      // an ambiguous abbreviation names.
      if (w.empty() || w == "xxxxxxxx" || std::islower(static_cast<unsigned char>(w[0]))) continue;
      kept.push_back(lower(w));
    }
    return kept;
  }();
  return words;
}

// The catalogue keyword the engine reads a typed command word as: the first
// keyword that the word's first eight characters begin. Empty when none.
std::string catalogue_command_of(std::string_view lower_word) {
  const std::string_view w = lower_word.substr(0, std::min<std::size_t>(lower_word.size(), 8));
  // An empty word would compare equal to the start of the first keyword and so name a command.
  if (w.empty()) return {};
  for (const auto& k : catalogue_keywords())
    if (k.compare(0, w.size(), w) == 0) return k;
  return {};
}

// Command word -> " opt1 opt2 ... " (one blank before the first and after the last).
const std::map<std::string, std::string, std::less<>>& option_texts() {
  // The transparent std::less<> lets options_of search with a string_view without building a
  // string first.
  static const auto table = [] {
    std::map<std::string, std::string, std::less<>> t;
    for (const auto& row : kOptionRows) {
      std::string text = " ";
      for (const auto& w : split_words(row.options)) text += w + " ";
      for (const auto& c : split_words(row.commands)) t[c] = text;
    }
    // The catalogue's own word of each command takes the options of the word
    // that abbreviates it ("olsq" those of "ols", "stats" those of "stat").
    for (const auto& row : kOptionRows)
      for (const auto& c : split_words(row.commands)) {
        // This runs as a second pass so that a command with a row of its own is already in the
        // table and keeps it. When several abbreviations lead to the same keyword, the first one
        // fills the entry and later ones leave it alone.
        const std::string whole = catalogue_command_of(c);
        if (!whole.empty() && !t.count(whole)) t[whole] = t[c];
      }
    return t;
  }();
  return table;
}

bool is_operator_char(char c) {
  if (IsAlnumAscii(c)) return false;
  // strchr also finds the closing zero of its string, so '\0' must be ruled out first;
  // MemoryDocument::charAt returns it for positions outside the text.
  return c != '\0' && std::strchr("%^&*()-+=|{}[]:;<>,/?!.~", c) != nullptr;
}

bool is_fold_word_char(char c) { return IsAlnumAscii(c) || c == '.' || c == '_'; }

bool is_visible(char c) { return !(c == ' ' || (c >= 9 && c <= 13)); }

// Walks the range and records each character's style (a small style context).
class Styler {
 public:
  // Styles are collected in memory and reach the document only in finish, so during a pass
  // doc.styleAt still gives the styles of the previous one. start is the position of the first
  // collected style, and no token may begin before it.
  Styler(LexAccessor& doc, long start) : doc_(doc), start_(start), state_start_(start) {}
  int state() const { return state_; }
  long stateStart() const { return state_start_; }
  void init(int state) { state_ = state; }
  // Ends the current token before pos and starts a new one at pos.
  void setState(long pos, int s) {
    // The token that ends here gets its style only now, over [state_start_, pos). That is why
    // changeState can still recolour a whole word after its last character has been read. Two
    // calls at the same position fill nothing in between; the later state simply replaces the
    // earlier one.
    fill(state_start_, pos, state_);
    state_ = s;
    state_start_ = pos;
  }
  // Changes the style of the token in progress (classification of a word).
  void changeState(int s) { state_ = s; }
  void finish(long end) {
    fill(state_start_, end, state_);
    if (!styles_.empty()) doc_.setStyles(start_, styles_);
  }

 private:
  void fill(long from, long to, int style) {
    for (long p = from; p < to; ++p) {
      long idx = p - start_;
      if (idx < 0) continue;
      if (static_cast<long>(styles_.size()) <= idx) styles_.resize(idx + 1, 0);
      styles_[idx] = static_cast<unsigned char>(style);
    }
  }
  LexAccessor& doc_;
  long start_;
  std::vector<unsigned char> styles_;
  int state_ = kStyleDefault;
  long state_start_;
};

}  // namespace

// The lists must be sorted and in lower case, as must the word, or the binary search misses
// entries. List 0 holds the command words, 1 the option words and 2 the words shown in the "other"
// style. The index is not checked.
bool WordLists::contains(int list, std::string_view lower_word) const {
  const auto& l = lists[list];
  if (std::binary_search(l.begin(), l.end(), lower_word)) return true;
  // The engine reads eight characters of a command word: a longer word is the
  // command its first eight name ("dimension", "procedure").
  return list == 0 && lower_word.size() > 8 &&
         std::binary_search(l.begin(), l.end(), lower_word.substr(0, 8)) &&
         is_catalogue_keyword(lower_word.substr(0, 8));
}

// Compares whole keywords, so an abbreviation gives false here although command_word_text lists
// it.
bool is_catalogue_keyword(std::string_view lower_word) {
  const auto& k = catalogue_keywords();
  return std::find(k.begin(), k.end(), lower_word) != k.end();
}

// Unlike command_word_text this leaves the generated abbreviations out. The set sorts the names
// and merges those found in both sources.
std::vector<std::string> command_names() {
  std::set<std::string> words;
  for (const auto& w : split_words(kCommandWords)) words.insert(w);
  for (const auto& k : catalogue_keywords()) words.insert(k);
  return {words.begin(), words.end()};
}

const std::string& command_word_text() {
  // The words of the command list, then every command of the engine's
  // catalogue with the abbreviations the engine takes for it (a leading part
  // of three characters or more; the engine takes the first command the typed
  // letters begin).
  static const std::string text = [] {
    std::set<std::string> words;
    for (const auto& w : split_words(kCommandWords)) words.insert(w);
    for (const auto& k : catalogue_keywords()) {
      words.insert(k);
      // The loop stops short of the full keyword, which is inserted above. A keyword "stats" adds
      // "sta" and "stat"; one of three characters or fewer adds nothing.
      for (std::size_t n = kMinAbbreviation; n < k.size(); ++n) words.insert(k.substr(0, n));
    }
    std::string out;
    // The blank after each word, the last one included, is relied on by LineScan::step, which
    // searches for a word together with the blank behind it.
    for (const auto& w : words) out += w + " ";
    return out;
  }();
  return text;
}

const std::string& option_word_text() {
  static const std::string text = [] {
    // These words stay in their rows, so command_options still returns them, but they are missing
    // from list 1 and the colouring therefore leaves them as plain words.
    static const std::set<std::string> excluded = {"delse", "nofull", "recest", "recresid",
                                                   "stderror"};
    std::set<std::string> words;
    for (const auto& row : kOptionRows)
      for (const auto& w : split_words(row.options))
        if (!excluded.count(w)) words.insert(w);
    words.insert("gnu");
    std::string out;
    for (const auto& w : words) out += w + " ";
    return out;
  }();
  return text;
}

namespace {
// The option text of a command word, or of the command it abbreviates.
const std::string* options_of(std::string_view command_word) {
  const auto& t = option_texts();
  auto it = t.find(command_word);
  // An exact entry wins over the abbreviation. A word that begins no keyword gives an empty
  // string, which is no key of the table, so the result is null. The pointer leads into a static
  // table and stays valid while the program runs.
  if (it == t.end()) it = t.find(catalogue_command_of(command_word));
  return it == t.end() ? nullptr : &it->second;
}
}  // namespace

// The options come in the order of their row, repeats included: "start" appears twice for "arima".
// A command without a row gives an empty list.
std::vector<std::string> command_options(std::string_view lower_command) {
  const std::string* text = options_of(lower_command);
  return text ? split_words(*text) : std::vector<std::string>{};
}

WordLists default_word_lists() {
  WordLists wl;
  wl.lists[0] = split_words(command_word_text());
  wl.lists[1] = split_words(option_word_text());
  // WordLists::contains searches by halving, so the order must hold however the source texts are
  // put together.
  for (auto& l : wl.lists) std::sort(l.begin(), l.end());
  return wl;
}

bool IsAlnumAscii(char c) {
  auto u = static_cast<unsigned char>(c);
  // The limit of 128 keeps the bytes of accented or multi-byte characters out of words, whatever
  // the locale says about them.
  return u < 128 && std::isalnum(u);
}

bool IsWordChar(char c) { return IsAlnumAscii(c) || c == '_' || c == '%'; }

// Looks for the word anywhere in the command's option text. The colouring calls it only after list
// 1 has confirmed that the word is a complete option of some command.
bool ClassifyWord(std::string_view command_word, std::string_view word) {
  const std::string* text = options_of(command_word);
  if (!text) return false;
  return text->find(word) != std::string::npos;
}

// FoldVosketDoc passes only words styled as commands, so "restrict" or "end" among the options of
// a command opens or closes nothing. The comparison is exact and needs lower case.
int FoldLevelChange(std::string_view w) {
  if (w == "do" || w == "restrict" || w == "proc" || w == "system") return 1;
  if (w == "endo" || w == "end" || w == "procend") return -1;
  return 0;
}

void ColouriseVosketDoc(long start, long length, const WordLists& words, LexAccessor& doc) {
  // The end must be taken before start is moved back below; computed afterwards, it would shift
  // back too and leave the tail of the requested range unstyled.
  const long end = std::min(start + length, doc.length());
  // Widen back to the line of the nearest earlier command keyword, so the
  // command of a continued line is known again.
  while (start > 1 && doc.styleAt(start) != kStyleCommand) --start;
  start = doc.lineStart(doc.lineFromPosition(start));
  Styler sc(doc, start);
  sc.init(start > 0 ? doc.styleAt(start - 1) : kStyleDefault);

  // A new line clears command_seen but not this word. It is replaced when the next command is
  // recognised.
  std::string command_word;  // kept from line to line within the pass
  bool command_seen = false;
  // Options count only behind a '/' of the same line or its continuation. equals_pos separates an
  // option from its value: in "/ coef=beg" the word "coef" ends exactly at the '=' and may be an
  // option, while "beg" ends beyond it and stays plain. A blank or line end clears equals_pos.
  long slash_pos = -1;
  long equals_pos = -1;
  // True while the line has shown nothing but blanks and stars. Thus "  * note" starts a comment,
  // whereas the star in "a*b" does not and keeps the default style.
  bool comment_flag = true;

  // Accepts LF, CR and CR LF ends. Between the CR and LF of a pair no line starts, so a pair does
  // not count twice.
  auto at_line_start = [&](long p) {
    return p == 0 || doc.charAt(p - 1) == '\n' ||
           (doc.charAt(p - 1) == '\r' && doc.charAt(p) != '\n');
  };

  auto classify_word = [&](long word_end) {
    const long ws = sc.stateStart();
    std::string w;
    // Only the first 99 characters are compared, but a match styles the token to its full length.
    for (long p = ws; p < word_end && w.size() < 99; ++p) w += doc.charAt(p);
    w = lower(w);
    // Only the first command word of a line, ahead of any '/', becomes a command, so a variable
    // named like a command further along stays an ordinary word.
    if (words.contains(0, w) && slash_pos < 0 && !command_seen) {
      sc.changeState(kStyleCommand);
      command_seen = true;
      command_word = w;
    } else if (words.contains(1, w) && slash_pos >= 0 && slash_pos < ws &&
               (equals_pos < 0 || equals_pos == word_end) && ClassifyWord(command_word, w)) {
      sc.changeState(kStyleOption);
    } else if (words.contains(2, w)) {
      sc.changeState(kStyleOther);
    }
  };

  long pos = start;
  while (pos < end) {
    char c = doc.charAt(pos);
    if (at_line_start(pos)) {
      command_seen = false;
      sc.setState(pos, kStyleDefault);
      slash_pos = -1;
      comment_flag = true;
    }
    if (c == '/') slash_pos = pos;
    if (c == '=') equals_pos = pos;
    if (c != ' ' && c != '*') comment_flag = false;

    // An '&' marks a continuation only if nothing but blanks lies between it and a second '&' or
    // the line end. Otherwise it falls through to the steps below, where it can become an
    // operator.
    if (c == '&') {
      long p = pos + 1;
      int seen = 0;
      while (seen < 131 && p < doc.length() &&
             (doc.charAt(p) == ' ' || doc.charAt(p) == '\t' || doc.charAt(p) == '\v')) {
        ++p;
        ++seen;
      }
      char next = doc.charAt(p);
      if (next == '&') {
        sc.setState(pos, kStyleContinuation);
        ++pos;
        continue;  // the state after it is 0 (state 14 ends at the next character)
      }
      if (next == '\r' || next == '\n') {
        // The state broken off by the '&' is taken up again at the first visible character after
        // it, so a comment or string runs on over the line end. Blank lines between are skipped
        // too. Because the line-start reset is not reached, "ols y x / &" followed by "pcor" still
        // styles "pcor" as an option of "ols". The continuation state arises here with "&&" and
        // must not be resumed.
        int remembered = sc.state();
        if (remembered == kStyleContinuation) remembered = kStyleDefault;
        sc.setState(pos, kStyleContinuation);
        ++pos;
        sc.setState(pos, kStyleDefault);
        while (pos < end && !is_visible(doc.charAt(pos))) ++pos;
        if (pos < end && doc.charAt(pos) == '&') {
          sc.setState(pos, kStyleContinuation);
          ++pos;
          sc.setState(pos, kStyleDefault);
        }
        sc.setState(pos, remembered);
        if (pos >= end) break;
        c = doc.charAt(pos);  // examined from step 6 on, steps 3 to 5 skipped
      }
    }

    // Step 6: the token in progress.
    switch (sc.state()) {
      case kStyleOperator:
        // An operator is one character long; the same character that ends it may start the next
        // token in step 7.
        sc.setState(pos, kStyleDefault);
        break;
      case kStyleNumber:
        // Letters and '%' stay in a number, so "1e5" is one token. A point ends it, but a point
        // before a digit starts a new number at once: "2.5" becomes "2" and ".5", both in number
        // style.
        if (!IsWordChar(c)) sc.setState(pos, kStyleDefault);
        break;
      case kStyleWord:
        // '%' counts as a word character for numbers but closes a word here.
        if (!IsWordChar(c) || c == '%') {
          classify_word(pos);
          sc.setState(pos, kStyleDefault);
        }
        break;
      case kStyleComment:
        if (c == '\r' || c == '\n') sc.setState(pos, kStyleDefault);
        break;
      case kStyleString:
        if (c == '\r' || c == '\n') {
          // Both characters of a CR LF pair are passed so that the unclosed string's style covers
          // the whole line end.
          if (c == '\r' && doc.charAt(pos + 1) == '\n') ++pos;
          sc.changeState(kStyleStringEol);
          ++pos;
          sc.setState(pos, kStyleDefault);
          if (pos >= end) break;
          c = doc.charAt(pos);
        } else if (c == '"') {
          if (doc.charAt(pos + 1) == '"') {
            ++pos;  // a doubled quote stays in the string
          } else {
            // Stepping on before the state changes keeps the closing quote inside the string; the
            // character behind it is then examined in step 7 of this same round.
            ++pos;
            sc.setState(pos, kStyleDefault);
            if (pos >= end) break;
            c = doc.charAt(pos);
          }
        }
        break;
      case kStyleContinuation:
        sc.setState(pos, kStyleDefault);
        break;
      default:
        break;
    }
    // The breaks above leave only the switch, so the end of the range has to be tested again
    // before step 7 reads on.
    if (pos >= end) break;

    // Step 7: a token may start here.
    if (sc.state() == kStyleDefault) {
      char n = doc.charAt(pos + 1);
      if (c == '*') {
        if (comment_flag) sc.setState(pos, kStyleComment);
      } else if ((std::isdigit(static_cast<unsigned char>(c)) &&
                  !(c == '2' && (n == 's' || n == 'S'))) ||
                 (c == '.' && std::isdigit(static_cast<unsigned char>(n)))) {
        // A '2' followed by 's' is kept out of the numbers because "2sls" is a command, and only
        // word tokens are looked up in the lists.
        sc.setState(pos, kStyleNumber);
      } else if (IsAlnumAscii(c)) {
        sc.setState(pos, kStyleWord);
      } else if (c == '"') {
        sc.setState(pos, kStyleString);
      } else if (c == '\'') {
        // stays default
      } else if (is_operator_char(c)) {
        sc.setState(pos, kStyleOperator);
      }
    }
    // Step 8.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') equals_pos = -1;
    ++pos;
  }
  // A word is normally classified by the character after it. One that touches the end of the range
  // has none and is handled here, before finish writes the styles.
  if (sc.state() == kStyleWord) classify_word(end);
  sc.finish(end);
}

// Expects the range to be coloured already and the first line to carry a correct level, since
// counting goes on from there. With "do", "ols y" and "endo" on three lines and a starting level
// L, the lines get L with the header flag, L+1 and L+1; the line after "endo" is back at L.
int FoldVosketDoc(long start, long length, LexAccessor& doc) {
  const long end = std::min(start + length, doc.length());
  const bool compact = doc.foldCompact();
  long line = doc.lineFromPosition(start);
  int level_start = doc.levelAt(line) & kFoldNumberMask;
  int level = level_start;
  int visible = 0;
  long word_start = start;
  for (long i = start; i < end; ++i) {
    char ch = doc.charAt(i);
    char next = doc.charAt(i + 1);
    int style = doc.styleAt(i);
    int style_prev = i > 0 ? doc.styleAt(i - 1) : kStyleDefault;
    // The start is remembered because the level changes only at the word's last character, when
    // the whole word can be read back.
    if (style == kStyleCommand && style_prev == kStyleDefault) word_start = i;
    if (style == kStyleCommand && is_fold_word_char(ch) && !is_fold_word_char(next)) {
      std::string w;
      for (long p = word_start; p <= i && w.size() < 31; ++p) w += doc.charAt(p);
      level += FoldLevelChange(lower(w));
    }
    if (is_visible(ch)) ++visible;
    bool eol = ch == '\n' || (ch == '\r' && next != '\n');
    if (eol) {
      // A line shows the level it began with; a change made by its own command takes effect on the
      // next line. The header flag needs a net rise, so a line that opens and closes a block gets
      // none.
      int lev = level_start;
      if (visible == 0 && compact) lev |= kFoldWhiteFlag;
      if (level > level_start && visible > 0) lev |= kFoldHeaderFlag;
      if (lev != doc.levelAt(line)) doc.setLevel(line, lev);
      ++line;
      level_start = level;
      visible = 0;
    }
  }
  // The line the range ends in keeps its flags and gets the level at its
  // start; a level that changes inside it belongs to the line after it,
  // which is set when the line's end is styled.
  const int flags = doc.levelAt(line) & ~kFoldNumberMask;
  if ((level_start | flags) != doc.levelAt(line)) doc.setLevel(line, level_start | flags);
  return level;
}

// Line starts are found once, as the text does not change afterwards. There is at least one line,
// even for an empty text, and a closing line end adds an empty last line. "a\r\nb" has its starts
// at 0 and 3. The line-end rule must match the one in FoldVosketDoc, which counts lines by itself.
MemoryDocument::MemoryDocument(std::string text) : text_(std::move(text)) {
  styles_.assign(text_.size(), 0);
  line_starts_.push_back(0);
  for (long i = 0; i < length(); ++i) {
    char c = text_[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= length() || text_[i + 1] != '\n')))
      line_starts_.push_back(i + 1);
  }
  levels_.assign(line_starts_.size(), kFoldBase);
}

// Giving '\0' outside the text lets the colouring and folding look at the next character without
// testing for the end.
char MemoryDocument::charAt(long pos) const {
  return pos >= 0 && pos < length() ? text_[pos] : '\0';
}

int MemoryDocument::styleAt(long pos) const {
  return pos >= 0 && pos < length() ? styles_[pos] : 0;
}

// Styles beyond the end of the text are dropped; start itself must not be negative.
void MemoryDocument::setStyles(long start, const std::vector<unsigned char>& styles) {
  for (size_t i = 0; i < styles.size() && start + static_cast<long>(i) < length(); ++i)
    styles_[start + i] = styles[i];
}

long MemoryDocument::lineFromPosition(long pos) const {
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), pos);
  return static_cast<long>(it - line_starts_.begin()) - 1;
}

long MemoryDocument::lineStart(long line) const {
  if (line < 0) return 0;
  // The line after the last one starts at the text's length, so it can serve as the end of the
  // last line.
  if (line >= lineCount()) return length();
  return line_starts_[line];
}

int MemoryDocument::levelAt(long line) const {
  return line >= 0 && line < lineCount() ? levels_[line] : kFoldBase;
}

void MemoryDocument::setLevel(long line, int level) {
  if (line >= 0 && line < lineCount()) levels_[line] = level;
}

void MemoryDocument::lex(const WordLists& words) {
  // Folding reads the command styles, so this order must stay.
  ColouriseVosketDoc(0, length(), words, *this);
  FoldVosketDoc(0, length(), *this);
}

// Gives the style of the first character of the first match at or after from. The -1 for no match
// cannot be mistaken for a style, since styles are stored as unsigned bytes.
int MemoryDocument::styleOf(std::string_view needle, long from) const {
  auto p = text_.find(needle, from);
  return p == std::string::npos ? -1 : styles_[p];
}

}  // namespace vk::fe
