// GAMES: the KENO, LOTTO and EXTRA lottery simulator with its table of
// hits, odds and expected values, and the dialogue for any other game.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/games/games.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/expr/random_draws.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/utilities.hpp"
#include "engine/session/record_reader.hpp"

namespace vk {
namespace {

// Plays a lottery ticket many times against random draws and reports how often it hit. GAMCON
// settles the rules, the picks and the number of games from the command words or by asking, then
// hands them to play_games, whose tally it turns into probabilities, odds and expected values. The
// random stream has to run before the first draw, so GAMCON starts it ahead of any quick pick. A
// failed read of numbers ends the command before play, and illegal or repeated picks set an error
// code.
struct game_rules {
  const char* name;
  int numbers;  // N
  int picks;    // m (KENO: asked)
  int drawn;    // D
};
// KENO's 0 picks lie outside 1 to 20, which is what makes GAMCON ask for the count; LOTTO and
// EXTRA pass with 6 and 4.
const game_rules keno{"KENO", 80, 0, 20}, lotto{"LOTTO", 49, 6, 6}, extra{"EXTRA", 99, 4, 4};

// Stop is polled this often during a long simulation.
constexpr std::int64_t stop_poll_games = 100000;
constexpr std::int64_t jackpot_games = 999999999;

// Truncation gives 0 to n - 1 for a uniform value in [0, 1), and the added 1 shifts that to 1 to
// n: with n = 49, 0.5 gives 24.5, then 24, then 25.
int draw(int n) { return static_cast<int>(n * expr::next_uniform()) + 1; }

std::string arg_word(int k) {
  if (k > SCNCOM.NOPS) return "";
  std::string w(trimmed(text_of(VLCOM.arg(k))));
  CASECV(w, 1);
  return w;
}

std::string answer_line() {
  std::string text(static_cast<std::size_t>(linmax), ' ');
  READIT_text(IOCOM.IN, text.data(), linmax);
  if (on(OCOM.OEOF) || on(OCOM.OERR)) return "";
  return std::string(trimmed(text));
}

// Reads count values free-format; false at the end of the input.
bool read_values(std::vector<real>& v) {
  std::string text(static_cast<std::size_t>(linmax), ' ');
  READIT_values(IOCOM.IN, text.data(), linmax, v.data(), static_cast<int>(v.size()));
  if (on(OCOM.OEOF) || on(OCOM.OERR)) {
    OCOM.OEOF = F_;
    OCOM.OERR = F_;
    return false;
  }
  return true;
}

bool stop_requested() {
  if (!window_mode(MACOM.MOS)) return false;
  std::string t(130, ' ');
  std::int32_t code = 15;
  MACDEP(code, t);
  return code == 151;
}

void joke_dialogue() {
  print_lines({"", " WHICH SIDE DO YOU WANT TO PLAY?", " 1 = UNITED STATES", " 2 = SOVIET UNION",
               " 3 = CANADA", ""});
  answer_line();
  print_lines({" PLEASE LIST PRIMARY TARGET", ""});
  answer_line();
  print_lines({" LAUNCH CODE IS: HUZ6285RQN, PLEASE CONFIRM", ""});
  answer_line();
  answer_line();
  print_lines({"", "", "", " ...A STRANGE GAME", " THE ONLY WINNING MOVE", " IS NOT TO PLAY", "",
               "", " HOW ABOUT A NICE GAME OF CHESS?", ""});
  answer_line();
}

std::string ints_line(const std::vector<int>& v, int w) {
  std::string s;
  for (int x : v) s += ed::I(x, w);
  return s;
}

// The tally of a run of games: games by their number of hits, the games
// won with the bonus number, and the games played before a stop.
struct game_tally {
  std::vector<std::int64_t> table;
  std::int64_t bonus_games = 0, played = 0;
};

// Plays the games: the draws, the listing of the first 15 (or of every game)
// and the jackpot stops of the third word.
game_tally play_games(const game_rules& g, bool is_lotto, const std::vector<int>& picks,
                      std::int64_t games, bool listing, const std::string& w3) {
  const int N = g.numbers, D = g.drawn;
  game_tally t;
  t.table.assign(static_cast<std::size_t>(D) + 1, 0);
  std::vector<int> drawn;
  for (std::int64_t game = 1; game <= games; ++game) {
    // The poll comes before the draws, so a stop at game 200000 leaves played at 199999 and no
    // half-played game in the table.
    if (game % stop_poll_games == 0 && stop_requested()) break;
    drawn.clear();
    int hits = 0;
    bool stop = false;
    for (int i = 0; i < D; ++i) {
      int x = draw(N);
      while (std::find(drawn.begin(), drawn.end(), x) != drawn.end()) x = draw(N);
      drawn.push_back(x);
      hits += static_cast<int>(std::count(picks.begin(), picks.end(), x));
      if (is_lotto && i == 5 && hits == 5) {
        // The bonus number: drawn again, distinct from the first five.
        int b = draw(N);
        while (std::find(drawn.begin(), drawn.end() - 1, b) != drawn.end() - 1) b = draw(N);
        drawn.back() = b;
        if (listing) print_line(" HIT 5/6 CHECKING FOR BONUS NUMBER: " + std::to_string(b));
        hits += static_cast<int>(std::count(picks.begin(), picks.end(), b));
        // hits reads 6 only for this test. Both branches put it back to 5, so the game is tallied
        // in row 5 and the hits == D test below does not take it for a jackpot.
        if (hits == 6) {
          print_line(" HIT 5+BONUS NUMBER " + std::to_string(b) + " IN GAME NO. " +
                     std::to_string(game));
          ++t.bonus_games;
          hits = 5;
          // JACK2 ends the run at a bonus win only; six plain hits are announced but play goes on.
          if (w3 == "JACK2") stop = true;
        } else {
          hits = 5;
        }
      }
    }
    if (game <= 15 || listing)
      print_line(std::string(" ").append(ed::I(hits, 3)) + " HITS: NUMS:" + ints_line(drawn, 3));
    if (hits == D) {
      print_line(" JACKPOT IN GAME NO." + ed::I(game, 15) + " HITS=" + ed::I(hits, 5));
      if (w3 == "JACKPOT") stop = true;
    }
    ++t.table[static_cast<std::size_t>(hits)];
    t.played = game;
    // Leaving only after the tally keeps the winning game in both table and played.
    if (stop) break;
  }
  return t;
}

}  // namespace

void start_random_stream() {
  if (on(OSCOM.ORANST)) return;
  std::int32_t seed = GENCOM.LSEED;
  // A zero LSEED takes its seed from the clock, and the seed used is written back to LSEED.
  if (seed == 0) seed = static_cast<std::int32_t>(CLOCKMS());
  GENCOM.LSEED = seed;
  expr::seed_stream(seed);
  OSCOM.ORANST = T_;
}

void GAMCON() {
  trace_if("GAMCON");
  start_random_stream();
  const std::string w1 = arg_word(1), w2 = arg_word(2), w3 = arg_word(3);
  const game_rules* g = w1 == "KENO"    ? &keno
                        : w1 == "LOTTO" ? &lotto
                        : w1 == "EXTRA" ? &extra
                                        : nullptr;
  if (g == nullptr) {
    print_lines({" WOULD YOU PREFER A GAME OF CHESS, KENO, LOTTO, OR EXTRA?", ""});
    const std::string a = answer_line();
    // Only the first letter counts, so "keno" and "K" mean the same. The cast to unsigned char is
    // needed because toupper is undefined for negative char values.
    const char c =
        a.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(a[0])));
    g = c == 'K' ? &keno : c == 'L' ? &lotto : c == 'E' ? &extra : nullptr;
    if (g == nullptr) {
      joke_dialogue();
      return;
    }
  }
  int m = g->picks;
  while (m < 1 || m > 20) {
    print_line(" KENO: HOW MANY NUMBERS (1-20) DO YOU WANT TO PICK?");
    std::vector<real> v(1);
    if (!read_values(v)) return;
    std::int32_t k = 0;
    if (!checked_int(v[0], k)) return;
    m = k;
  }
  const int N = g->numbers, D = g->drawn;
  std::vector<int> picks;
  if (w2 == "QUICK") {
    print_line(" USING QUICK PICK METHOD");
    while (static_cast<int>(picks.size()) < m) {
      int x = draw(N);
      while (std::find(picks.begin(), picks.end(), x) != picks.end()) x = draw(N);
      picks.push_back(x);
    }
    std::string s;
    for (int x : picks) s += std::string(" ").append(std::to_string(x));
    print_line(s);
  } else {
    print_line(" TYPE YOUR" + ed::I(m, 3) + " DIFFERENT NUMBERS: ");
    std::vector<real> v(static_cast<std::size_t>(m));
    if (!read_values(v)) return;
    for (real x : v) {
      std::int32_t k = 0;
      if (!checked_int(x, k)) return;
      picks.push_back(k);
    }
  }
  for (std::size_t i = 0; i < picks.size(); ++i) {
    if (picks[i] > N) {
      print_line(" ...ERROR..ILLEGAL NUMBER " + std::to_string(picks[i]));
      set_err(cmd_games * 1000 + 1);
      return;
    }
    // A number held twice would score two hits from one ball in play_games.
    for (std::size_t j = 0; j < i; ++j)
      if (picks[j] == picks[i]) {
        print_line(" SAME NUMBERS PICKED:" + ed::I(picks[i], 5) + ed::I(picks[i], 5));
        set_err(cmd_games * 1000 + 2);
        return;
      }
  }
  std::int64_t games = jackpot_games;
  // This is a prefix test: any word starting with JACK skips the question, though play_games stops
  // at a win only for JACKPOT and JACK2.
  const bool jack = w3.rfind("JACK", 0) == 0;
  if (!jack) {
    print_line(" HOW MANY GAMES DO YOU WISH TO PLAY?");
    std::vector<real> v(1);
    if (!read_values(v)) return;
    std::int32_t k = 0;
    if (!checked_int(v[0], k)) return;
    games = k;
    if (on(OSCOM.OHTM) && games > 100000) {
      print_line(" TOO MANY GAMES FOR THIS MACHINE, LIMIT IS 100000");
      set_err(cmd_games * 1000 + 3);
      return;
    }
  }
  // A negative count asks for every game to be listed: -50 plays 50 games and prints all of them,
  // not just the first 15.
  const bool listing = games < 0;
  if (listing) games = -games;
  const game_tally tally = play_games(*g, g == &lotto, picks, games, listing, w3);
  const std::vector<std::int64_t>& table = tally.table;
  const std::int64_t bonus_games = tally.bonus_games, played = tally.played;
  // Dividing by the games played, not those asked for, keeps the shares right after an early stop.
  const real G = static_cast<real>(played);
  auto prob = [&](std::int64_t count) { return static_cast<real>(count) / G; };
  // A row with no games shows odds 0 instead of dividing by zero; 25 games in 1000 give 0.025 and
  // odds 40.0.
  auto odds = [](real p) { return p == 0 ? VK_R(0.0) : 1 / p; };
  for (int k = 0; k <= m; ++k) {
    const std::int64_t c = k <= D ? table[static_cast<std::size_t>(k)] : 0;
    print_line(" HITS" + ed::I(k, 3) + " TOTAL=" + ed::I(c, 10) +
               " PROB=" + ed::F(prob(c), 15, 12) + " ODDS=" + ed::F(odds(prob(c)), 18, 1));
  }
  // Has no bounds check, so k must stay within 0 to D; the calls below use 3 to 6 for LOTTO and 1
  // to 4 for EXTRA.
  auto P = [&](int k) { return prob(table[static_cast<std::size_t>(k)]); };
  if (g == &lotto) {
    const real pb = prob(bonus_games);
    print_line(" 5+BONUS TOTAL=" + ed::I(bonus_games, 10) + " PROB=" + ed::F(pb, 15, 12) +
               " ODDS=" + ed::F(odds(pb), 18, 1));
    // Each simulated share is weighted by a payout and the sum doubled: three hits in 2 percent of
    // games add 2 * 10 * 0.02 = 0.40. The TRUE figure is a constant printed for comparison.
    const real bc49 = 2 * (10 * P(3) + 50 * P(4) + 500 * P(5) + 1000000 * P(6) + 50000 * pb);
    print_line(" EXPECTED VALUE OF BC49 $1 GAME =" + ed::F(bc49, 6, 2) +
               " TRUE=" + ed::F(VK_R(0.651538770023458), 6, 2));
    const real v649 = 10 * P(3) + VK_R(68.5) * P(4) + 2231 * P(5) + 2054763 * P(6) + 308214 * pb;
    print_line(" EXPECTED VALUE OF 6/49 $1 GAME =" + ed::F(v649, 6, 2));
  } else if (g == &extra) {
    const real v = P(1) + 10 * P(2) + 1000 * P(3) + 500000 * P(4);
    print_line(" EXPECTED VALUE OF EXTRA $1 GAME =" + ed::F(v, 6, 2) +
               " TRUE=" + ed::F(VK_R(0.4517538679067271), 6, 2));
  }
}

}  // namespace vk
