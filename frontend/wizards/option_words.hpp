// The word tables of the option pages. A page lists its option words once,
// in the order the finish writes them: each row says the word, the label of
// the control that shows it, the member of the page model it binds and how
// it is restored (from saved defaults and edited commands, or from edited
// commands only). The one table drives the page's restore, its words at
// finish and the labels of its controls. Rows the least-squares family
// shares (the general switches and the saved result names) are made once
// here. No widgets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frontend/wizards/option_text.hpp"

namespace vk::fe::wiz {

struct CommandParts;

struct Word {
  // Where the row's control stands: on the page, in the saved-names dialog,
  // in the page's settings dialog, or nowhere (the word is the page's own
  // business, written and restored by the row's functions).
  enum Place { Page, Names, Settings, Hidden };
  const char* word = "";        // the option word; a value's without its "="
  const char* label = "";       // the control's text
  bool* flag = nullptr;         // a switch: its check box
  std::string* text = nullptr;  // a value: its edit
  Place place = Page;
  const char* preset = nullptr;  // a value equal to it is not written
  bool edit_only = false;        // restored from an edited command only
  const char* twin = nullptr;    // restoring the switch also takes out this word
  bool right_trim = false;       // a value loses its trailing blanks only (else both ends)
  bool coef = false;             // a written name is also the record's coefficient name
  bool reset = false;            // a missing value is restored as the preset
  bool restored = true;          // false: written only, never taken from a text
  bool form = false;             // the text is a model form, shown with its "Change..." button
  int shown = 0;                 // the place's order of controls, where it differs
  // The row counts (written, restored, its control enabled) only while true;
  // unset: always.
  std::function<bool()> when;
  // A row of its own kind (a model form, a radio group of words): how it is
  // written and restored.
  std::function<void(std::string&)> write;
  std::function<void(OptionLoader&, int mode)> restore;
};
using WordTable = std::vector<Word>;

// A switch and a value.
Word switch_word(const char* word, const char* label, bool& flag);
Word value_word(const char* word, const char* label, std::string& text,
                const char* preset = nullptr);
// A row that writes and restores itself.
Word custom_word(std::function<void(std::string&)> write,
                 std::function<void(OptionLoader&, int mode)> restore);

// A saved result name: in the saved-names dialog, restored from an edited
// command only.
Word name_word(const char* word, const char* label, std::string& text);

// Row modifiers.
Word edit_only(Word w);
Word both_modes(Word w);
Word right_trimmed(Word w);
Word in_settings(Word w);
Word on_page(Word w);
Word written_only(Word w);
Word shown_at(Word w, int position);
Word labelled(Word w, const char* label);
Word counted_when(Word w, std::function<bool()> when);

// The rows the least-squares family shares: the general switches with their
// labels, and the saved result names (restored from an edited command only).
namespace ls {
Word noconstant(bool& b);
Word noanova(bool& b);  // takes out "anova" too
Word list(bool& b);
Word rstat(bool& b);
Word dlag(bool& b);
Word dn(bool& b);
Word nogf(bool& b);  // takes out "gf" too
Word hetcov(bool& b);
Word pcor(bool& b);
Word pcov(bool& b);
Word max(bool& b);
Word dump(bool& b);
Word coef(std::string& s);  // also the record's coefficient name
Word cov(std::string& s);
Word tratio(std::string& s);
Word stderr_name(std::string& s);
Word resid(std::string& s);
Word predict(std::string& s);
Word conv(std::string& s, const char* preset);
Word iter(std::string& s, const char* preset);
Word piter(std::string& s, const char* preset);
// The model form: written and restored as its one word ("loglog" ...).
Word model_form(std::string& form);
// The six saved names in their written order: coef, cov, tratio, stderr,
// resid, predict.
WordTable saved_names(std::string& coef, std::string& cov, std::string& tratio,
                      std::string& stderr_name, std::string& resid, std::string& predict);
// The general switches of the OLS and GLS pages, in their written order.
template <class P>
WordTable general_switches(P& p) {
  return {noconstant(p.noconstant),
          noanova(p.noanova),
          list(p.list),
          rstat(p.rstat),
          dlag(p.dlag),
          dn(p.dn),
          nogf(p.nogf),
          hetcov(p.hetcov),
          pcor(p.pcor),
          pcov(p.pcov)};
}
}  // namespace ls

// The tables joined in order.
WordTable joined(std::initializer_list<WordTable> parts);

// Restores every row of the table from a loader (mode 1 saved defaults, 2 an
// edited command).
void restore_words(const WordTable& table, OptionLoader& o, int mode);
// Appends the words of every row, in table order; a written coefficient name
// also goes into the record when one is given.
void write_words(const WordTable& table, std::string& words, CommandParts* parts = nullptr);

// The rows of one place, in the order of their controls (pointers into the
// table, which must outlive them).
std::vector<const Word*> words_at(const WordTable& table, Word::Place place);

// A page's table built on a const page: the rows only read through their
// pointers when the words are written.
template <class Page>
WordTable table_of(const Page& page) {
  return const_cast<Page&>(page).words();
}

}  // namespace vk::fe::wiz
