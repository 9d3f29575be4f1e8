// MACDEP: the engine's single door to machine, operating-system and
// front-end services, and the one wrapper per operating-system helper.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vk {

// code: the operation in, its result out (see the operation list in
// macdep.cpp); text: len characters, blank-padded, input and/or output.
void MACDEP(std::int32_t& code, char* text, int len);
// Convenience: the text is a std::string whose size is the text's length.
inline void MACDEP(std::int32_t& code, std::string& text) {
  MACDEP(code, text.data(), static_cast<int>(text.size()));
}

// Registry roots chosen from a key path: current user when it names one of
// IMAX, IPAR, VPREF, VTEMP, VUSER, VPROC; local machine otherwise.
std::int32_t registry_root_for(std::string_view key_path);

// Wrappers of the operating-system helpers (each helper is called from its
// wrapper only). Texts are blank-padded fields of the given lengths.
void XREGQ(std::int32_t& status, std::int32_t root, std::string_view key, char* result, int result_len);
std::int32_t XREGCK(std::int32_t root, std::string_view key, std::int32_t& hkey);
void XREGSV(std::int32_t& status, std::int32_t hkey, std::string_view value);
std::int32_t XREGDK(std::int32_t root, std::string_view key);
void XSHORT(std::string_view path, char* out, int out_len);
void XMODNM(char* buf, int len);   // full name of the engine library, blank-padded
void XMODPT(char* buf, int len);   // folder of the engine library, blank-padded
std::string engine_module_folder();  // the same, trimmed
void XCURDR(char* drive, char* out, int out_len);
void XDRIVE(char* buf, int len);
void XCMDLN(char* buf, int len);
void XSETDR(std::string_view path, std::int32_t& status);  // status 0: failure
void XGTENV(std::string_view name, char* out, int out_len);
void XGETVR(std::int32_t v[6]);
void XVERNO(std::int32_t& major, std::int32_t& minor);
bool XACCES(std::string_view path);

// Value of the pass-phrase piece (operation 35), a key-store setting.
std::string pass_phrase_piece();

// Hooks to routines of other parts of the engine that MACDEP and the stop
// routines call (the engine reset and the routine-name trace). Unset hooks
// do nothing.
using engine_hook = void (*)();
void set_reset_routine(engine_hook reset);
void call_reset_routine();
using trace_hook = void (*)(std::string_view routine_name);
void set_trace_routine(trace_hook trace);
void trace_routine(std::string_view routine_name);  // traces when SET TRACE is on

}  // namespace vk
