/* Operating-system helpers of the engine: our own Linux layer in place of the
 * outside helper library. Plain C interface; every function is exported from
 * libvoskextern.so. */
#ifndef VOSKEXTERN_H
#define VOSKEXTERN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VOSK_API __attribute__((visibility("default")))

/* Callback channel. A host registers a handler for a window handle; SendMsg
 * calls it synchronously on the caller's thread. The handler reads and writes
 * the engine's values in place: a, b (its result) and text (130 characters
 * or as the message says). SendMsg returns 0 when a handler ran, -1 when no
 * handler is registered for the handle (b and text are then unchanged). */
typedef void (*VoskMsgHandler)(void* context, int32_t handle, int32_t msg, int32_t* a, int32_t* b,
                               char* text);
VOSK_API int32_t VoskRegisterHandler(int32_t handle, VoskMsgHandler handler, void* context);
VOSK_API void VoskUnregisterHandler(int32_t handle);
VOSK_API int32_t SendMsg(int32_t handle, int32_t msg, int32_t* a, int32_t* b, char* text);

/* The process command line as the engine sees it (arguments after the program
 * name, blank-separated). A host may set it before calling the engine; when it
 * never did, GetCommandLineX reads the process's own arguments. */
VOSK_API void VoskSetCommandLine(const char* line);
/* Copies at most len characters into buf, blank-padded; returns the length
 * without padding. */
VOSK_API int32_t GetCommandLineX(char* buf, int32_t len);

/* ---- Key store (in place of the registry) -------------------------------
 * Keys live in INI-style files under $XDG_CONFIG_HOME/vosket/ (default
 * ~/.config/vosket/, created 0700): "user.ini" for the current-user root,
 * "machine.ini" for the local-machine root (root 0 is the local-machine
 * root). A section "[KEY\PATH]" is a key; "name=value" lines are its values,
 * "@=value" its default value. Key paths and value names compare without
 * case; "/" and "\" both separate key levels. Every change is written
 * through a temporary file and rename. Texts given with a length may be
 * blank-padded: trailing blanks and NULs are ignored. Results are written
 * blank-padded to the buffer length. Status 0 means success. */
#define VOSK_ROOT_LOCAL_MACHINE 0
#define VOSK_ROOT_CURRENT_USER 1
#define VOSK_STATUS_NOT_FOUND 2    /* key or value missing */
#define VOSK_STATUS_IO_ERROR 5     /* store could not be read or written */
#define VOSK_STATUS_HAS_SUBKEYS 6  /* RegDeleteKeyX on a key with subkeys */
#define VOSK_STATUS_BAD_HANDLE 7

/* Reads value_name (NULL or "" = the default value) of key into result. */
VOSK_API void RegQueryX(int32_t* status, int32_t root, const char* key, int32_t key_len,
                        const char* value_name, char* result, int32_t result_len);
/* Creates key (and its parents) when missing; *hkey receives a handle for
 * RegSetValueX (the same key always gets the same handle). Returns status. */
VOSK_API int32_t RegCreateKeyX(int32_t root, const char* key, int32_t key_len, int32_t* hkey);
/* Stores value (trailing blanks dropped) as value_name (NULL or "" = the
 * default value) of the key behind hkey. */
VOSK_API void RegSetValueX(int32_t* status, int32_t hkey, const char* value_name,
                           const char* value, int32_t value_len);
/* Deletes a key with its values; fails with VOSK_STATUS_HAS_SUBKEYS when it
 * has subkeys. Returns status. */
VOSK_API int32_t RegDeleteKeyX(int32_t root, const char* key, int32_t key_len);

/* ---- Processes ----------------------------------------------------------
 * argv: program and arguments, NULL-terminated; the program is looked up in
 * PATH. Mode 2 waits for the end of the program; *status receives its exit
 * status (128 + signal number when killed). Mode 1 returns at once; *status
 * receives 0 (the child is reaped by later calls). *status is -1 when the
 * program could not be started. When sink is not NULL (mode 2 only) the
 * program's standard output and error go through a pipe to sink, in pieces,
 * while it runs, and its standard input is /dev/null; otherwise it shares
 * the caller's standard streams. */
typedef void (*VoskOutputSink)(void* context, const char* data, int32_t length);
VOSK_API void CreateProcessX(const char* const* argv, int32_t* status, int32_t mode,
                             VoskOutputSink sink, void* context);
/* The same, the program starting in folder (the caller's directory when
 * folder is NULL or empty); the caller's own directory never changes.
 * *status is -1 when the folder cannot be entered. */
VOSK_API void CreateProcessInX(const char* const* argv, int32_t* status, int32_t mode,
                               VoskOutputSink sink, void* context, const char* folder);

/* ---- Files and folders --------------------------------------------------
 * Names are given with their lengths (trailing blanks ignored). */
/* *status: 0 done, else an errno value. An existing target is replaced. */
VOSK_API void CopyFileX(const char* from, int32_t from_len, const char* to, int32_t to_len,
                        int32_t* status);
VOSK_API void RenameFileX(const char* from, int32_t from_len, const char* to, int32_t to_len,
                          int32_t* status);
/* info[0] = 1 when path exists and can be read, else 0; info[1], info[2],
 * info[3] = 1 when it is readable, writable, a folder. */
VOSK_API void GetFileAccess(int32_t info[4], const char* path, int32_t path_len);
/* Linux paths have no short form: copies path into out, blank-padded. */
VOSK_API void GetShortPath(const char* path, char* out, int32_t path_len, int32_t out_len);
/* Full file name of the shared object (or program) that contains address:
 * the engine passes the address of one of its own functions, so it gets its
 * own library, never this one. *len: buffer size in, name length out. The
 * buffer is blank-padded. */
VOSK_API void GetModuleName(const void* address, char* buf, int32_t* len);
/* The folder of that file, without a final "/", blank-padded; *len as above. */
VOSK_API void GetModulePath(const void* address, char* buf, int32_t* len);
/* Current working directory into out, blank-padded; drive (drive_len
 * characters) is ignored: Linux has no drives. */
VOSK_API void GetCurrentDirectoryX(const char* drive, char* out, int32_t drive_len, int32_t out_len);
/* *status: 1 when the directory was changed, 0 on failure. */
VOSK_API void SetDirectory(const char* path, int32_t* status, int32_t path_len);
/* No drives on Linux: buf becomes blank. */
VOSK_API void GetCurrentDrive(char* buf, int32_t len);
/* Value of the environment variable (blank when unset) into out. */
VOSK_API void GetEnvironVariable(const char* name, char* out, int32_t name_len, int32_t out_len);
/* Operating-system version from uname: v[0] = 6 (words filled), v[1] major,
 * v[2] minor, v[3] build (the third number of the kernel release), v[4]
 * platform id VOSK_PLATFORM_LINUX, v[5] = 0. */
#define VOSK_PLATFORM_LINUX 2
VOSK_API void GetVer(int32_t v[6]);
/* Volume of path: the mount point that holds it into name (blank-padded),
 * *serial = low 32 bits of the file-system id; *status 0 or an errno value. */
VOSK_API void GetVolInfo(const char* path, int32_t path_len, char* name, int32_t name_len,
                         int32_t* serial, int32_t* status);
/* Sleeps ms milliseconds (nothing for ms <= 0). */
VOSK_API void SleepX(int32_t ms);

#ifdef __cplusplus
}
#endif

#endif
