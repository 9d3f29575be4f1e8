// CallR: the R side of the bridge is a small driver script written next to
// the exchange files; the user's code never reaches a shell.
#include "platform/vosk2r/vosk2r.h"

#include <fstream>
#include <string>

namespace {

// The positions in args match the order in which CallR places its arguments after the driver path:
// exchange folder, code file, work folder, command word. An option becomes a number only when
// as.numeric accepts it, so "5" arrives as 5 and "abc" stays text. The code is sourced into the
// global environment, which is why it sees the vk_ names and why exists() finds vk_results
// afterwards.
constexpr const char* driver_text = R"(args <- commandArgs(trailingOnly = TRUE)
vk_folder <- args[1]
vk_command <- args[4]
vk_data <- utils::read.csv(file.path(vk_folder, "data.csv"), check.names = FALSE,
                           na.strings = "NA")
vk_options <- local({
  o <- utils::read.csv(file.path(vk_folder, "options.csv"), header = FALSE,
                       colClasses = "character", col.names = c("word", "value"))
  values <- lapply(o$value, function(v) {
    n <- suppressWarnings(as.numeric(v))
    if (is.na(n)) v else n
  })
  stats::setNames(values, o$word)
})
setwd(args[3])
source(args[2], echo = FALSE, print.eval = TRUE)
if (exists("vk_results") && length(vk_results) > 0) {
  out <- file(file.path(vk_folder, "results.csv"), "w")
  for (name in names(vk_results)) {
    v <- as.numeric(vk_results[[name]])
    text <- ifelse(is.na(v), "NA", sprintf("%.17g", v))
    writeLines(paste(c(name, text), collapse = ","), out)
  }
  close(out)
}
)";

}  // namespace

extern "C" int32_t CallR(const char* folder, const char* code_file, const char* work_folder,
                         const char* command, VoskOutputSink sink, void* context) {
  const std::string driver = std::string(folder) + "/driver.R";
  {
    // The inner block closes the driver before Rscript opens it, and the explicit flush makes a
    // failed write show up here as -1.
    std::ofstream out(driver, std::ios::trunc);
    out << driver_text;
    if (!out.flush()) return -1;
  }
  // The --vanilla switch keeps user profiles and saved workspaces out of the run; the null pointer
  // ends the vector.
  const char* argv[] = {"Rscript", "--vanilla", driver.c_str(), folder,
                        code_file, work_folder, command,        nullptr};
  int32_t status = -1;
  CreateProcessInX(argv, &status, 2, sink, context, work_folder);
  return status;
}
