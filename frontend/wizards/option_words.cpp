/*
 * Turns the rows of a page's table into option words and back. The makers and modifiers build rows
 * that point at members of the page model; restore_words then walks a table to fill those members
 * from a loader, write_words walks it to append the words, and words_at picks the rows that have a
 * control in one place. Table order is the written order and also the order of restoring, so
 * moving a row changes both. The model must outlive its table.
 */
#include "frontend/wizards/option_words.hpp"

#include <algorithm>
#include <cstring>

#include "frontend/base/line_wrap.hpp"
#include "frontend/wizards/command_parts.hpp"
#include "frontend/wizards/sub_dialogs.hpp"

namespace vk::fe::wiz {

namespace {

// The order of the saved-names dialogs: every dialog lists the names it
// offers in this order.
const char* const kNameOrder[] = {"coef",    "coefmat",  "tratio",  "stderr", "resid",
                                  "predict", "cov",      "sigma",   "imr",    "index",
                                  "gmatrix", "stdresid", "zmatrix", "gmmout"};

// Gives the position in kNameOrder, 0 for "coef". A word not in the list gets 14, one past the
// last, and so sorts behind the listed names.
int name_rank(const char* word) {
  int i = 0;
  for (const char* n : kNameOrder) {
    if (std::strcmp(n, word) == 0) return i;
    ++i;
  }
  return i;
}

}  // namespace

// Keeps the address of flag, not its value, so the row reads and sets the model directly.
Word switch_word(const char* word, const char* label, bool& flag) {
  Word w;
  w.word = word;
  w.label = label;
  w.flag = &flag;
  return w;
}

Word value_word(const char* word, const char* label, std::string& text, const char* preset) {
  Word w;
  w.word = word;
  w.label = label;
  w.text = &text;
  w.preset = preset;
  return w;
}

// Hidden keeps the row out of words_at; a caller that wants a control sets another place and a
// flag or text, as model_form does.
Word custom_word(std::function<void(std::string&)> write,
                 std::function<void(OptionLoader&, int mode)> restore) {
  Word w;
  w.place = Word::Hidden;
  w.write = std::move(write);
  w.restore = std::move(restore);
  return w;
}

// This and the other modifiers take a row by value and return the changed copy, so they can be
// nested around a maker.
Word edit_only(Word w) {
  w.edit_only = true;
  return w;
}
Word both_modes(Word w) {
  w.edit_only = false;
  return w;
}
Word right_trimmed(Word w) {
  w.right_trim = true;
  return w;
}
Word in_settings(Word w) {
  w.place = Word::Settings;
  return w;
}
Word on_page(Word w) {
  w.place = Word::Page;
  return w;
}
Word written_only(Word w) {
  w.restored = false;
  return w;
}
Word name_word(const char* word, const char* label, std::string& text) {
  Word w = value_word(word, label, text);
  w.place = Word::Names;
  w.edit_only = true;
  return w;
}
Word shown_at(Word w, int position) {
  w.shown = position;
  return w;
}
Word labelled(Word w, const char* label) {
  w.label = label;
  return w;
}
Word counted_when(Word w, std::function<bool()> when) {
  w.when = std::move(when);
  return w;
}

namespace ls {

Word noconstant(bool& b) {
  return switch_word("noconstant", "Do not include constant (intercept)", b);
}
Word noanova(bool& b) {
  Word w = switch_word("noanova", "Suppress ANOVA output", b);
  w.twin = "anova";
  return w;
}
Word list(bool& b) { return switch_word("list", "Plot and list predicted / residual output", b); }
Word rstat(bool& b) { return switch_word("rstat", "Print residual summary of statistics", b); }
Word dlag(bool& b) { return switch_word("dlag", "Compute Durbin's h statistic", b); }
Word dn(bool& b) { return switch_word("dn", "Estimate error variance using N", b); }
Word nogf(bool& b) {
  Word w = switch_word("nogf", "Suppress Goodness of Fit tests", b);
  w.twin = "gf";
  return w;
}
Word hetcov(bool& b) { return switch_word("hetcov", "Use White's (1980) Covariance Matrix", b); }
Word pcor(bool& b) { return switch_word("pcor", "Print correlation matrix of coefficients", b); }
Word pcov(bool& b) { return switch_word("pcov", "Print covariance matrix of coefficients", b); }
Word max(bool& b) { return switch_word("max", "Display additional output (MAX)", b); }
Word dump(bool& b) { return switch_word("dump", "Dump 2nd derivatives and other output", b); }
Word coef(std::string& s) {
  Word w = name_word("coef", "Store coefficients as:", s);
  w.coef = true;
  return w;
}
Word cov(std::string& s) { return name_word("cov", "Store covariance matrix as:", s); }
Word tratio(std::string& s) { return name_word("tratio", "Store t-values as:", s); }
Word stderr_name(std::string& s) { return name_word("stderr", "Store standard errors as:", s); }
Word resid(std::string& s) { return name_word("resid", "Store residuals as:", s); }
Word predict(std::string& s) { return name_word("predict", "Store predicteds as:", s); }
Word conv(std::string& s, const char* preset) {
  return in_settings(value_word("conv", "Convergence criterion:", s, preset));
}
Word iter(std::string& s, const char* preset) {
  return in_settings(value_word("iter", "Maximum number of iterations:", s, preset));
}
Word piter(std::string& s, const char* preset) {
  return in_settings(value_word("piter", "Frequency to print iterations:", s, preset));
}
// The text is bound for display. Writing and restoring test the row's own functions first, so the
// form never goes through the plain "word=value" path.
Word model_form(std::string& form) {
  Word w = custom_word([&form](std::string& words) { words += model_form_word(form); },
                       [&form](OptionLoader& o, int) { form = take_model_form(o); });
  w.place = Word::Page;
  w.label = "Model form:";
  w.text = &form;
  w.form = true;
  return w;
}
WordTable saved_names(std::string& coef_name, std::string& cov_name, std::string& tratio_name,
                      std::string& stderr_text, std::string& resid_name,
                      std::string& predict_name) {
  return {coef(coef_name),          cov(cov_name),     tratio(tratio_name),
          stderr_name(stderr_text), resid(resid_name), predict(predict_name)};
}
}  // namespace ls

WordTable joined(std::initializer_list<WordTable> parts) {
  WordTable all;
  for (const WordTable& t : parts) all.insert(all.end(), t.begin(), t.end());
  return all;
}

void restore_words(const WordTable& table, OptionLoader& o, int mode) {
  for (const Word& w : table) {
    // The condition is asked when the loop reaches the row, so a switch restored by an earlier row
    // can already bring a later one into play.
    if (!w.restored || (w.edit_only && mode != 2) || (w.when && !w.when())) continue;
    if (w.restore) {
      w.restore(o, mode);
    } else if (w.flag) {
      // A missing switch leaves the flag as it was; nothing here clears it, so the page must set
      // its defaults before restoring.
      if (o.take_switch(w.word)) {
        *w.flag = true;
        if (w.twin) o.remove_switch(w.twin);
      }
    } else if (w.text) {
      if (auto v = o.take_value(w.word))
        *w.text = *v;
      else if (w.reset && w.preset)
        *w.text = w.preset;
    }
  }
}

// Each written word ends with one blank, so tables can be appended one after another to the same
// string.
void write_words(const WordTable& table, std::string& words, CommandParts* parts) {
  for (const Word& w : table) {
    if (w.when && !w.when()) continue;
    if (w.write) {
      w.write(words);
    } else if (w.flag) {
      if (*w.flag) words += std::string(w.word) + " ";
    } else if (w.text) {
      const std::string v = w.right_trim ? rtrim_blanks(*w.text) : trim(*w.text);
      // The comparison with the preset is by text: with preset "100", the value "100" is left out
      // but "100.0" is written.
      if (v.empty() || (w.preset && v == w.preset)) continue;
      words += std::string(w.word) + "=" + v + " ";
      if (w.coef && parts) parts->m_CoefName = v;
    }
  }
}

std::vector<const Word*> words_at(const WordTable& table, Word::Place place) {
  std::vector<std::pair<int, const Word*>> keyed;
  int i = 0;
  for (const Word& w : table) {
    ++i;
    if (w.place != place || (!w.flag && !w.text)) continue;
    // An explicit position wins, then the names order, else the row's place in the table counted
    // from 1. A row shown at 2 ties with the table's second row, and the stable sort keeps such
    // ties in table order.
    const int key = w.shown ? w.shown : place == Word::Names ? name_rank(w.word) : i;
    keyed.emplace_back(key, &w);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const Word*> out;
  for (const auto& k : keyed) out.push_back(k.second);
  return out;
}

}  // namespace vk::fe::wiz
