// AFILE: connects a named file to a numbered unit, or carries out the file
// service named by a special unit code (the FILE command's words). AFILO:
// one open with a given set of attributes.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/runtime/units.hpp"

namespace vk {

// Flags a caller sets before AFILE opens its file.
struct afile_flags {
  bool binary = false;     // the ordinary open is UNFORMATTED
  bool read_only = false;  // the ordinary open is read only
  bool append = false;     // the ordinary open is positioned at the end (WRITE / APPEND)
};
inline afile_flags AFFLAG;

// Unit codes of the FILE words that AFILE acts on.
enum afile_code : std::int32_t {
  code_inquire = 0,
  code_backspace = 111,
  code_helpdemo = 222,
  code_temp = 333,
  code_path = 444,
  code_rewind = 555,
  code_keyboard = 666,
  code_close = 777,
  code_delete = 778,
  code_list = 888,
  code_print = 999,
  code_procpath = 1111,
  code_plotpath = 2222,
  code_databank = 3333,
  code_ftp = 4444,
  code_ftpb = 4445,
  code_ftppath = 4446,
  code_download = 4447,
  code_dir = 5555,
  code_cd = 5556,
  code_pwd = 5557,
  code_demo_first = 9990,
  code_demo_last = 9996,
};

// Opens the file name on unit, or performs the service of the code. A
// scratch unit variable (L2, L3, L8, L10) is passed itself: it turns
// positive when its file is opened. Failures are printed; a missing input
// file sets $ERR to 3001.
void AFILE(std::int32_t& unit, std::string_view name);

// The demonstrations the codes code_demo_first..code_demo_last start
// (the games family), installed by the command loop.
extern void (*rsa_demo_routine)(std::int32_t& code);

// INQUIRE name: where the file is open, whether it exists.
void inquire_command();

// Kinds of AFILO.
enum afilo_kind : int {
  afilo_append = -1,
  afilo_ordinary = 0,
  afilo_read = 1,
  afilo_scratch = 2,
  afilo_print = 3,
};

// Opens name on unit. Returns 1 when the open failed (after printing the
// problem), else 0; iostat receives the I/O status.
int AFILO(int unit, std::string_view name, rt::file_status status, rt::file_form form, int kind,
          std::int32_t& iostat);

}  // namespace vk
