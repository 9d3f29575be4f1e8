/* The R bridge of the engine: the user's R code runs in R (through the
 * Rscript program, started with an argument vector, no shell) with the
 * engine's data, and what it leaves in vk_results comes back.
 *
 * The caller writes into folder (a private folder):
 *   data.csv     a header line of column names, then one line a row
 *                (values as decimal text, NA for missing);
 *   options.csv  lines "word,value" (the command's options).
 * CallR writes driver.R there and runs
 *   Rscript --vanilla folder/driver.R folder code_file work_folder command
 * which gives the R code, run with source() in work_folder:
 *   vk_data     the data frame of data.csv;
 *   vk_options  a named list of the options (numbers where they read as such);
 *   vk_command  the command word;
 * and, when the code assigned vk_results (a named list of numeric vectors),
 * writes results.csv: one line a result, "name,v1,v2,..." with 17 significant
 * digits and NA for a missing value.
 * What R prints (standard output and error) goes to sink, in pieces, as R
 * writes it. Returns R's exit status, or -1 when Rscript cannot be started. */
#ifndef VOSK2R_H
#define VOSK2R_H

#include <stdint.h>

#include "platform/voskextern/voskextern.h"

#ifdef __cplusplus
extern "C" {
#endif

VOSK_API int32_t CallR(const char* folder, const char* code_file, const char* work_folder,
                       const char* command, VoskOutputSink sink, void* context);

#ifdef __cplusplus
}
#endif

#endif
