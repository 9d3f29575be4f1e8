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

#ifdef __cplusplus
}
#endif

#endif
