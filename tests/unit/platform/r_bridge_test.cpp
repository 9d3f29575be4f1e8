// The R bridge without R: a search path with no Rscript on it is reported
// as a program that could not be started, never as a run of R.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/vosk2r/vosk2r.h"

namespace {

TEST(RBridge, ReportsAMissingRscript) {
  char pattern[] = "/tmp/vk_r_bridge_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  std::ofstream(folder + "/data.csv") << "\"Y\"\n1\n";
  std::ofstream(folder + "/options.csv") << "MAX,0\n";
  std::ofstream(folder + "/user.R") << "vk_results <- list(A = 1)\n";
  const char* old = getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", folder.c_str(), 1);  // a folder without Rscript
  std::string printed;
  auto sink = [](void* ctx, const char* data, int32_t n) {
    static_cast<std::string*>(ctx)->append(data, static_cast<std::size_t>(n));
  };
  const int32_t status =
      CallR(folder.c_str(), (folder + "/user.R").c_str(), folder.c_str(), "USER", sink, &printed);
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(status, -1);
  EXPECT_FALSE(std::ifstream(folder + "/results.csv").good());
  for (const char* f : {"/data.csv", "/options.csv", "/user.R", "/driver.R"})
    unlink((folder + f).c_str());
  rmdir(folder.c_str());
}

}  // namespace
