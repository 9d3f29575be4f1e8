/*
 * Writes one variable with its header to a numbered unit and reads it back, as text or as
 * unformatted records. Both forms keep the same order: magic word, nine integers, six flags, seven
 * integers, name and title, any extra records, then the count and the values. edf_write needs a
 * unit already open in the matching form and leaves it open; edf_read reopens the unit to suit the
 * file and closes it on success and failure alike. Reading also sets OSCOM.OFMT from the file.
 * edf_place does no input or output: it works out which of the values read fall into the current
 * sample.
 */
#include "engine/dataio/engine_data_file.hpp"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>

#include "engine/core/edit_format.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"
#include "engine/runtime/work_folder.hpp"

namespace vk {
namespace {

// These widths are part of the file layout. The reader cuts name and title apart by them, so a
// change makes existing files unreadable.
constexpr int name_chars = 24;
constexpr int title_chars = 120;
constexpr int slots_per_raw_line = 30;
constexpr int values_per_text_line = 4;
constexpr const char* text_magic = "VOSKDATA";
constexpr const char* binary_magic = "VOSKBIN ";

std::string padded(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}

// The four bytes go out in the machine's own order and get32 takes them back the same way. Copying
// with memcpy also spares get32 any need for an aligned address.
void put32(std::string& rec, std::int32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  rec.append(b, 4);
}

std::int32_t get32(const char* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Types from 5 up hold characters in their value slots. Type 6 is among them and is also dated, as
// edf_place shows.
bool is_char_type(const edf_header& h) { return h.type >= 5; }

// First bytes of the file: which form it is, without trusting either.
enum class form { text, binary, neither };
form detect_form(const std::string& path) {
  std::ifstream f(rt::in_work_folder(path), std::ios::binary);
  // A missing or short file leaves too few bytes read, so it fails both tests below and comes out
  // as neither.
  char buf[12] = {};
  f.read(buf, sizeof buf);
  std::streamsize got = f.gcount();
  if (got >= 8 && std::memcmp(buf, text_magic, 8) == 0) return form::text;
  // An unformatted record starts with a four-byte length marker, so the binary form shows the
  // number 8 and then its magic word.
  if (got >= 12 && get32(buf) == 8 && std::memcmp(buf + 4, binary_magic, 8) == 0)
    return form::binary;
  return form::neither;
}

// Payload size of the binary form's value record (the third record), read
// from its length marker; -1 when the file is shorter.
long long value_record_bytes(const std::string& path) {
  std::ifstream f(rt::in_work_folder(path), std::ios::binary);
  // Passes over the first record (8 bytes between two 4-byte markers, 16 in all) and the header
  // record with its own two markers. The next four bytes are the value record's length marker,
  // provided no extra records come between.
  f.seekg(4 + 8 + 4 + 4 + edf_header_record_bytes + 4);
  char b[4];
  f.read(b, 4);
  if (f.gcount() != 4) return -1;
  // Read as unsigned, so that a record over 2 GB does not turn negative and get mixed up with the
  // -1 for a short file.
  return static_cast<std::uint32_t>(get32(b));
}

bool parse_ints(const std::string& line, std::int32_t* out, int n) {
  // The numbers go through a temporary list, so out stays untouched when the line does not parse.
  std::vector<std::int32_t> v(static_cast<std::size_t>(n));
  if (rt::read_list(line, {rt::item(std::span<std::int32_t>(v))}) != 0) return false;
  std::copy(v.begin(), v.end(), out);
  return true;
}

}  // namespace

// The first character is a letter or "$"; letters, digits, "_", "$" and single dots may follow.
// "A.B" passes and "A..B" does not, and no path separator can get into a file name built from it.
// The casts to unsigned char are needed because the character tests are undefined for negative
// values.
bool edf_valid_name(std::string_view name) {
  if (name.empty() || name.size() > static_cast<std::size_t>(name_chars)) return false;
  unsigned char c0 = static_cast<unsigned char>(name[0]);
  if (!std::isalpha(c0) && name[0] != '$') return false;
  for (std::size_t i = 1; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (std::isalnum(c) || c == '_' || c == '$') continue;
    if (c == '.' && name[i - 1] != '.') continue;
    return false;
  }
  return true;
}

std::optional<std::string> edf_path(std::string_view folder, std::string_view name) {
  // Trailing blanks of a padded name are cut before the test, while a leading blank makes the name
  // invalid. No extension is added to the path.
  std::size_t n = name.find_last_not_of(' ');
  std::string_view trimmed =
      n == std::string_view::npos ? std::string_view{} : name.substr(0, n + 1);
  if (!edf_valid_name(trimmed)) return std::nullopt;
  std::size_t f = folder.find_last_not_of(' ');
  std::string dir(f == std::string_view::npos ? std::string_view{} : folder.substr(0, f + 1));
  return (std::filesystem::path(dir) / std::string(trimmed)).string();
}

// Returns 0 or the first error of the run time. The value count comes from values.size(), but
// edf_read goes by h.length, so the caller must keep the two equal.
int edf_write(int unit, bool binary, const edf_header& h, const std::vector<real>& values) {
  const std::int32_t ints1[9] = {h.version,    h.machine,       h.run_mode,
                                 h.system,     h.extra_records, h.n_logicals,
                                 h.n_integers, h.zero,          h.n_closing};
  const bool logs[6] = {h.free_form,    h.binary,          h.sbinary,
                        h.tab_or_comma, h.format_in_force, h.dump};
  const std::int32_t ints2[7] = {h.type,         h.length,    h.columns, h.start_year,
                                 h.start_period, h.frequency, h.reserved};
  const std::string name = padded(h.name, name_chars);
  const std::string title = padded(h.title, title_chars);
  const real length_real = static_cast<real>(values.size());
  int rc = 0;
  if (binary) {
    if ((rc = rt::write_unformatted(unit, {rt::item(binary_magic, 8)})) != 0) return rc;
    std::string rec;
    for (auto v : ints1) put32(rec, v);
    // A true flag is stored as -1, with every bit set; edf_read looks at the lowest bit only.
    for (bool b : logs) put32(rec, b ? -1 : 0);
    for (auto v : ints2) put32(rec, v);
    rec += name;
    rec += title;
    if ((rc = rt::write_unformatted(unit, {rt::item(std::string_view(rec))})) != 0) return rc;
    // Count and values must form a single record, because edf_read checks its size: 10 values of 8
    // bytes make 11 * 8 = 88 bytes.
    std::vector<real> rec3;
    rec3.reserve(values.size() + 1);
    rec3.push_back(length_real);
    rec3.insert(rec3.end(), values.begin(), values.end());
    return rt::write_unformatted(unit, {rt::item(std::span<const real>(rec3))});
  }
  std::string line;
  auto put = [&](const std::string& s) {
    if (rc == 0) rc = rt::write_record(unit, s);
  };
  put(text_magic);
  line.clear();
  for (auto v : ints1) line += ed::I(v, 4);
  put(line);
  line.clear();
  for (bool b : logs) line += b ? 'T' : 'F';
  put(line);
  line.clear();
  for (auto v : ints2) line += ed::I(v, 8);
  put(line);
  // The whole 24-character name is kept, so names are compared in full.
  put(name + title);
  if (is_char_type(h)) {
    // Character slots are text: raw characters, 30 slots a line, after the
    // count in free form.
    put(std::string(" ").append(format_roundtrip(length_real)));
    // With 8-byte reals a full line is 30 * 8 = 240 characters; the last line may be shorter.
    for (std::size_t i = 0; i < values.size(); i += slots_per_raw_line) {
      line.clear();
      for (std::size_t j = i; j < values.size() && j < i + slots_per_raw_line; ++j) {
        char b[sizeof(real)];
        std::memcpy(b, &values[j], sizeof(real));
        line.append(b, sizeof(real));
      }
      put(line);
    }
    return rc;
  }
  // Numbers in free form with every digit of the build's precision.
  line = std::string(" ").append(format_roundtrip(length_real));
  // Starts at 1 because the count takes the first place on its line. That line therefore holds the
  // count and three values, and later ones hold up to four values.
  int on_line = 1;
  for (real v : values) {
    if (on_line == values_per_text_line) {
      put(line);
      line.clear();
      on_line = 0;
    }
    line += std::string(" ").append(format_roundtrip(v));
    ++on_line;
  }
  // Writes the line still being filled; for a variable without values that is the count alone.
  put(line);
  return rc;
}

// The file's own first bytes decide the form; binary_requested only chooses the message when they
// match neither. On failure h and values may already be partly overwritten, so the caller has to
// go by the status.
edf_read_result edf_read(int unit, bool binary_requested, const std::string& path,
                         std::string_view requested_name, edf_header& h,
                         std::vector<real>& values) {
  edf_read_result res;
  auto fail = [&](edf_status st, std::string msg) {
    res.status = st;
    res.message = std::move(msg);
    rt::close(unit);
    return res;
  };
  const std::string read_error = " ...ERROR..READ ERROR IN DATA FILE " + path;
  form f = detect_form(path);
  if (f == form::neither)
    return fail(binary_requested ? edf_status::not_binary : edf_status::not_text,
                binary_requested ? " ...ERROR..NOT A VOSKBIN FILE: " + path
                                 : " ...ERROR..NOT A VOSKDATA FILE: " + path);
  res.binary = f == form::binary;
  // The unit may be open in the other form, so it is closed and opened again at the start of the
  // file in the form just found.
  rt::close(unit);
  rt::open_options opts;
  opts.status = rt::file_status::old_file;
  opts.form = res.binary ? rt::file_form::unformatted : rt::file_form::formatted;
  opts.position = rt::file_position::rewind;
  if (rt::open(unit, path, opts) != 0) return fail(edf_status::read_error, read_error);

  h = edf_header{};
  std::int32_t ints1[9] = {}, ints2[7] = {};
  bool logs[6] = {};
  std::string name24;
  if (res.binary) {
    char magic[8];
    char rec[edf_header_record_bytes];
    if (rt::read_unformatted(unit, {rt::item(magic)}) != 0 ||
        rt::read_unformatted(unit, {rt::item(rec)}) != 0)
      return fail(edf_status::read_error, read_error);
    const char* p = rec;
    for (auto& v : ints1) v = get32(p), p += 4;
    for (bool& b : logs) b = (get32(p) & 1) != 0, p += 4;
    for (auto& v : ints2) v = get32(p), p += 4;
    name24.assign(p, name_chars);
    h.title.assign(p + name_chars, title_chars);
  } else {
    std::string l1, l2, l3, l4, l5;
    if (rt::read_record(unit, l1) != 0 || rt::read_record(unit, l2) != 0 ||
        rt::read_record(unit, l3) != 0 || rt::read_record(unit, l4) != 0 ||
        rt::read_record(unit, l5) != 0 || !parse_ints(l2, ints1, 9) || !parse_ints(l4, ints2, 7))
      return fail(edf_status::read_error, read_error);
    for (int i = 0; i < 6; ++i) {
      // Each flag is the next T or F in the line, in either case. It is erased with everything
      // before it, so blanks between flags do no harm.
      std::size_t pos = l3.find_first_of("TFtf", 0);
      if (pos == std::string::npos) return fail(edf_status::read_error, read_error);
      logs[i] = l3[pos] == 'T' || l3[pos] == 't';
      l3.erase(0, pos + 1);
    }
    // Filling the line with blanks to 144 characters gives a short or missing title its full width
    // and keeps the cuts below within the text.
    l5.resize(name_chars + title_chars, ' ');
    name24 = l5.substr(0, name_chars);
    h.title = l5.substr(name_chars, title_chars);
  }
  h.version = ints1[0], h.machine = ints1[1], h.run_mode = ints1[2], h.system = ints1[3];
  h.extra_records = ints1[4], h.n_logicals = ints1[5], h.n_integers = ints1[6];
  h.zero = ints1[7], h.n_closing = ints1[8];
  h.free_form = logs[0], h.binary = logs[1], h.sbinary = logs[2], h.tab_or_comma = logs[3];
  h.format_in_force = logs[4], h.dump = logs[5];
  // The file's FORMAT-in-force flag becomes the engine's for this command.
  OSCOM.OFMT = h.format_in_force ? T_ : F_;
  h.type = ints2[0], h.length = ints2[1], h.columns = ints2[2], h.start_year = ints2[3];
  h.start_period = ints2[4], h.frequency = ints2[5], h.reserved = ints2[6];
  h.name = name24;
  // Refused before use, since a negative length would become an enormous size when values is
  // allocated.
  if (h.length < 0 || h.extra_records < 0) return fail(edf_status::read_error, read_error);

  // Extra records are passed over: their texts never reach the command line.
  for (int i = 0; i < h.extra_records; ++i) {
    std::string skip;
    // In the binary form, a read with an empty item list passes over one whole record.
    int rc = res.binary ? rt::read_unformatted(unit, rt::item_list{}) : rt::read_record(unit, skip);
    if (rc != 0) return fail(edf_status::read_error, read_error);
  }

  // Both names are compared at their full 24 characters, blanks included, and case matters.
  if (padded(requested_name, name_chars) != name24)
    return fail(edf_status::wrong_name,
                " ...ERROR..WRONG VARIABLE IN DATABANK: " + std::string(name24) + " IN " + path);

  // The header's length sets how many values are read. The count in front of them is read into
  // length_real only to step over it.
  values.assign(static_cast<std::size_t>(h.length), real(0));
  real length_real = 0;
  if (res.binary) {
    const long long want =
        (static_cast<long long>(h.length) + 1) * static_cast<long long>(sizeof(real));
    // The size the record would have with the other width of real. For 10 values, 88 bytes mean
    // 8-byte and 176 bytes 16-byte reals, so a file from the other build gets its own message
    // instead of a plain read error.
    const long long other = (static_cast<long long>(h.length) + 1) * (quad_build ? 8 : 16);
    // With extra records in between, the value record is no longer the third, so its size cannot
    // be looked up this way and the comparison is made to pass.
    long long have = h.extra_records == 0 ? value_record_bytes(path) : want;
    if (have == other && have != want)
      return fail(edf_status::wrong_precision, std::string(" ...ERROR..DATA FILE ") + path +
                                                   " HOLDS " + (quad_build ? "8" : "16") +
                                                   "-BYTE REALS; THIS ENGINE READS " +
                                                   (quad_build ? "16" : "8") + "-BYTE REALS");
    if (have != want ||
        rt::read_unformatted(unit, {rt::item(length_real), rt::item(std::span<real>(values))}) != 0)
      return fail(edf_status::read_error, read_error);
  } else if (is_char_type(h)) {
    std::string l;
    if (rt::read_record(unit, l) != 0 || rt::read_list(l, {rt::item(length_real)}) != 0)
      return fail(edf_status::read_error, read_error);
    std::string bytes;
    const std::size_t need = values.size() * sizeof(real);
    // Lines are joined until they hold enough bytes for all the slots; anything beyond that is
    // ignored by the copy.
    while (bytes.size() < need) {
      if (rt::read_record(unit, l) != 0) return fail(edf_status::read_error, read_error);
      bytes += l;
    }
    std::memcpy(values.data(), bytes.data(), need);
  } else {
    if (rt::read_list(unit, {rt::item(length_real), rt::item(std::span<real>(values))}) != 0)
      return fail(edf_status::read_error, read_error);
  }
  rt::close(unit);
  return res;
}

// Gives the observations first to last to be filled and how many file values to skip before them.
// Undated variables fill 1 to length, whatever the sample is.
edf_placement edf_place(const edf_header& h, int cur_year, int cur_period, int cur_frequency,
                        int sample_begin, int sample_end) {
  edf_placement p;
  const bool dated = h.type == 1 || h.type == 6;
  if (!dated) {
    p.first = 1;
    p.last = h.length;
    return p;
  }
  p.first = sample_begin;
  // Dates are compared only when the product of the two start periods is at least 1. Otherwise the
  // file's first value goes to the start of the sample.
  if (static_cast<long long>(h.start_period) * cur_period >= 1) {
    // Dates become running period numbers, which compare only if both frequencies agree. A
    // quarterly file from 1980 period 1 has index 7921. If the current date is 1982 period 1,
    // index 7929, k is 9 and 8 values are skipped. If it is 1979 period 1, index 7917, k is -3 and
    // loading begins 4 observations after sample_begin.
    long long file_index = h.start_period + static_cast<long long>(h.start_year) * h.frequency;
    long long cur_index = cur_period + static_cast<long long>(cur_year) * cur_frequency;
    long long k = cur_index - file_index + 1;  // counts the length word
    if (k < 1)
      p.first = sample_begin + static_cast<int>(1 - k);
    else
      p.skip = k - 1;
  }
  // When the file ends before the sample begins, this is zero or negative and last falls below
  // first, which means there is nothing to load.
  long long avail = h.length - p.skip;
  long long last = std::min<long long>(sample_end, p.first + avail - 1);
  p.last = static_cast<int>(last);
  return p;
}

}  // namespace vk
