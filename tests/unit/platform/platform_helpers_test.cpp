// The operating-system helper layer: key store, processes, files, folders,
// module names and version.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/voskextern/voskextern.h"

namespace fs = std::filesystem;

namespace {

// The helpers fill fixed-length buffers with blanks and no closing null, so the length is passed
// in. Only blanks are dropped from the end: a stray null there would stay and fail the comparison.
std::string trimmed(const char* buf, int len) {
  std::string s(buf, static_cast<std::size_t>(len));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets its own configuration home and scratch folder.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vk-platform-XXXXXX";
    // mkdtemp fills in the X characters of the array in place, and the path keeps its own copy
    // after the array is gone.
    root_ = mkdtemp(tmpl);
    // This must come before the first store call of a test, which then works in
    // root_/config/vosket instead of the user's own settings.
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

// Reads one value as text without its padding. A null name asks for the key's unnamed value, and
// the status goes back to the caller unchecked so that failures can be tested too.
std::string query(int32_t root, const std::string& key, int32_t* status,
                  const char* name = nullptr) {
  char buf[130];
  RegQueryX(status, root, key.data(), static_cast<int32_t>(key.size()), name, buf, sizeof buf);
  return trimmed(buf, sizeof buf);
}

TEST_F(PlatformTest, KeyStoreRoundTripIgnoresCaseAndPadding) {
  // The trailing blanks are counted in the length passed below, yet the lookups without them must
  // find the same key.
  const std::string key = "SOFTWARE\\Quor\\VOSKET110\\START\\IPAR      ";
  int32_t hkey = 0;
  ASSERT_EQ(
      RegCreateKeyX(VOSK_ROOT_CURRENT_USER, key.data(), static_cast<int32_t>(key.size()), &hkey),
      0);
  ASSERT_NE(hkey, 0);
  int32_t status = -1;
  RegSetValueX(&status, hkey, nullptr, "4000    ", 8);
  EXPECT_EQ(status, 0);
  // The backslashes are part of this value and must come back unchanged, whereas in a key a slash
  // and a backslash mean the same.
  RegSetValueX(&status, hkey, "Extra", "C:\\temp\\x", 9);
  EXPECT_EQ(status, 0);

  EXPECT_EQ(query(VOSK_ROOT_CURRENT_USER, "software/quor/vosket110/start/ipar", &status), "4000");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(
      query(VOSK_ROOT_CURRENT_USER, "SOFTWARE\\QUOR\\VOSKET110\\START\\IPAR", &status, "EXTRA"),
      "C:\\temp\\x");
  EXPECT_EQ(status, 0);
  // The other root is a separate store; a missing value gives a blank result.
  EXPECT_EQ(query(VOSK_ROOT_LOCAL_MACHINE, key, &status), "");
  EXPECT_EQ(status, VOSK_STATUS_NOT_FOUND);
  // This key exists only as a parent of the one created above. It has no value of its own, so the
  // read reports not found.
  EXPECT_EQ(query(VOSK_ROOT_CURRENT_USER, "SOFTWARE\\Quor", &status), "");
  EXPECT_EQ(status, VOSK_STATUS_NOT_FOUND);

  // The same key (any spelling) keeps its handle; a new value replaces the old.
  int32_t again = 0;
  ASSERT_EQ(
      RegCreateKeyX(VOSK_ROOT_CURRENT_USER, "software\\quor\\vosket110\\start\\ipar", 34, &again),
      0);
  EXPECT_EQ(again, hkey);
  // An empty name and a null name mean the same value: this writes with the one and the next line
  // reads with the other.
  RegSetValueX(&status, again, "", "8000", 4);
  EXPECT_EQ(query(VOSK_ROOT_CURRENT_USER, key, &status), "8000");

  // Store folder is private; the file holds no temporary leftovers.
  fs::path dir = root_ / "config" / "vosket";
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds, leaving the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    EXPECT_TRUE(n == "user.ini" || n == ".lock") << n;
  }
  // The unnamed value is stored in the file under the name @.
  EXPECT_NE(read_file(dir / "user.ini").find("@=8000"), std::string::npos);
}

TEST_F(PlatformTest, KeyStoreDeletesLeavesBeforeParents) {
  const std::string leaf = "SOFTWARE\\QUOR\\VOSKET110\\XFONTS\\FONT1";
  int32_t h = 0;
  ASSERT_EQ(RegCreateKeyX(0, leaf.data(), static_cast<int32_t>(leaf.size()), &h), 0);
  int32_t status = 0;
  RegSetValueX(&status, h, nullptr, "Courier", 7);
  const std::string parent = "SOFTWARE\\QUOR\\VOSKET110\\XFONTS";
  // A key that still has a key below it is refused, and the read after this shows that the refusal
  // left the leaf's value in place.
  EXPECT_EQ(RegDeleteKeyX(0, parent.data(), static_cast<int32_t>(parent.size())),
            VOSK_STATUS_HAS_SUBKEYS);
  EXPECT_EQ(query(0, leaf, &status), "Courier");
  EXPECT_EQ(RegDeleteKeyX(0, leaf.data(), static_cast<int32_t>(leaf.size())), 0);
  EXPECT_EQ(query(0, leaf, &status), "");
  EXPECT_EQ(status, VOSK_STATUS_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyX(0, leaf.data(), static_cast<int32_t>(leaf.size())),
            VOSK_STATUS_NOT_FOUND);
  // The parent was never created by a call of its own, but it outlives its leaf and can now be
  // deleted with success.
  EXPECT_EQ(RegDeleteKeyX(0, parent.data(), static_cast<int32_t>(parent.size())), 0);
  // A value set through a handle whose key was deleted recreates the key.
  RegSetValueX(&status, h, nullptr, "Mono", 4);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(query(0, leaf, &status), "Mono");
  // No call has handed out this number, so it must be refused rather than taken for a key.
  RegSetValueX(&status, 999999, nullptr, "x", 1);
  EXPECT_EQ(status, VOSK_STATUS_BAD_HANDLE);
}

struct captured {
  std::string text;
};
// Output may come in several pieces without a closing null, so each call appends exactly n
// characters to the text behind the context pointer.
void collect(void* context, const char* data, int32_t n) {
  static_cast<captured*>(context)->text.append(data, static_cast<std::size_t>(n));
}

TEST_F(PlatformTest, ProcessesWaitCaptureOrReturnAtOnce) {
  // One program to run: its arguments, closed by a null pointer, then the status and the joined
  // output expected from it.
  struct row {
    std::vector<const char*> argv;
    int32_t status;
    std::string output;
  };
  // The status is the exit code (3), or 128 plus the signal number (128 + 15 = 143 for TERM), or
  // -1 if the program could not be started. Standard output and standard error reach the same
  // sink, in the order written.
  const std::vector<row> rows = {
      {{"/bin/sh", "-c", "echo out; echo err 1>&2; exit 3", nullptr}, 3, "out\nerr\n"},
      {{"printf", "%s|", "a b", "c", nullptr}, 0, "a b|c|"},  // arguments are not split again
      {{"/bin/sh", "-c", "read x; echo \"[$x]\"", nullptr}, 0, "[]\n"},  // input is empty
      {{"/bin/sh", "-c", "kill -TERM $$", nullptr}, 128 + 15, ""},
      {{"no-such-program-vk", nullptr}, -1, ""},
  };
  for (const row& r : rows) {
    captured out;
    // No row expects 99, so a call that leaves the status alone fails the check.
    int32_t status = 99;
    CreateProcessX(r.argv.data(), &status, 2, collect, &out);
    EXPECT_EQ(status, r.status) << r.argv[0];
    EXPECT_EQ(out.text, r.output) << r.argv[0];
  }

  // Output far beyond a pipe's capacity arrives whole (the reader never stalls).
  captured big;
  // The lines line0 to line19999 come to 188890 bytes with their newlines, well over the 65536 a
  // Linux pipe holds by default. The output must therefore be read while the program is still
  // running.
  std::vector<const char*> argv = {
      "/bin/sh", "-c", "i=0; while [ $i -lt 20000 ]; do echo line$i; i=$((i+1)); done", nullptr};
  int32_t status = 99;
  CreateProcessX(argv.data(), &status, 2, collect, &big);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::count(big.text.begin(), big.text.end(), '\n'), 20000);

  // Mode 1 does not wait for the program: the program waits for a gate that
  // only opens after the call has returned (a call that waited would return
  // only when the program gave up, with its marker written).
  fs::path gate = root_ / "gate";
  fs::path marker = root_ / "done";
  // The script looks for the gate up to 1200 times, 0.1 s apart, so it gives up after about two
  // minutes. It writes the marker in either case, which is what exposes a call that waited.
  std::string script = "i=0; while [ ! -e " + gate.string() +
                       " ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done; touch " +
                       marker.string();
  std::vector<const char*> later = {"/bin/sh", "-c", script.c_str(), nullptr};
  CreateProcessX(later.data(), &status, 1, nullptr, nullptr);
  EXPECT_EQ(status, 0);
  // This check has to stay ahead of the opening of the gate, since afterwards the marker may
  // rightly appear at any moment.
  EXPECT_FALSE(fs::exists(marker));
  std::ofstream(gate).put('\n');
  // The loop ends as soon as the marker is there; the limit of about two minutes only bounds a
  // failing run.
  for (int i = 0; i < 1200 && !fs::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(fs::exists(marker));
}

TEST_F(PlatformTest, ProcessStartsInTheGivenFolderAndTheCallersStays) {
  fs::path sub = root_ / "sub";
  fs::create_directories(sub);
  const fs::path before = fs::current_path();
  std::vector<const char*> argv = {"/bin/sh", "-c", "pwd; echo x > here.txt", nullptr};
  captured out;
  int32_t status = 99;
  CreateProcessInX(argv.data(), &status, 2, collect, &out, sub.c_str());
  EXPECT_EQ(status, 0);
  // The expected path has its symbolic links resolved, so the test also holds where /tmp is itself
  // a link.
  EXPECT_EQ(out.text, fs::canonical(sub).string() + "\n");
  // The script names the file without a folder, so finding it in sub shows where the program
  // really ran.
  EXPECT_TRUE(fs::exists(sub / "here.txt"));
  EXPECT_EQ(fs::current_path(), before);
  // No folder, or an empty one: the caller's directory.
  for (const char* none : {static_cast<const char*>(nullptr), ""}) {
    captured here;
    std::vector<const char*> pwd = {"pwd", nullptr};
    CreateProcessInX(pwd.data(), &status, 2, collect, &here, none);
    EXPECT_EQ(here.text, fs::current_path().string() + "\n");
  }
  // A folder that cannot be entered: the program is not started.
  captured nothing;
  std::string missing = (root_ / "no-such-folder").string();
  // The status is the same -1 as for a program that does not exist, and the sink receives nothing.
  CreateProcessInX(argv.data(), &status, 2, collect, &nothing, missing.c_str());
  EXPECT_EQ(status, -1);
  EXPECT_EQ(nothing.text, "");
}

TEST_F(PlatformTest, FilesCopyRenameAndAccess) {
  fs::path a = root_ / "a.txt";
  std::ofstream(a) << "payload\n";
  // The three trailing blanks count in the length but are not part of the file name.
  std::string src = a.string() + "   ";
  std::string dst = (root_ / "b.txt").string();
  int32_t status = -1;
  CopyFileX(src.data(), static_cast<int32_t>(src.size()), dst.data(),
            static_cast<int32_t>(dst.size()), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(dst), "payload\n");
  // Copying onto an existing file replaces it.
  std::ofstream(a) << "second\n";
  CopyFileX(src.data(), static_cast<int32_t>(src.size()), dst.data(),
            static_cast<int32_t>(dst.size()), &status);
  EXPECT_EQ(read_file(dst), "second\n");

  std::string moved = (root_ / "c.txt").string();
  RenameFileX(dst.data(), static_cast<int32_t>(dst.size()), moved.data(),
              static_cast<int32_t>(moved.size()), &status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(fs::exists(dst));
  EXPECT_EQ(read_file(moved), "second\n");
  // The first rename took the source away, so repeating it must fail.
  RenameFileX(dst.data(), static_cast<int32_t>(dst.size()), moved.data(),
              static_cast<int32_t>(moved.size()), &status);
  EXPECT_NE(status, 0);

  // The nines show up an entry the call leaves unset. As checked below, info[0] is 1 for an
  // existing path and 0 for a missing one, and info[3] is 1 for a folder and 0 for a file.
  int32_t info[4] = {9, 9, 9, 9};
  GetFileAccess(info, moved.data(), static_cast<int32_t>(moved.size()));
  EXPECT_EQ(info[0], 1);
  EXPECT_EQ(info[3], 0);
  GetFileAccess(info, dst.data(), static_cast<int32_t>(dst.size()));
  EXPECT_EQ(info[0], 0);
  std::string dir = root_.string();
  GetFileAccess(info, dir.data(), static_cast<int32_t>(dir.size()));
  EXPECT_EQ(info[3], 1);
}

TEST_F(PlatformTest, FoldersEnvironmentAndShortPath) {
  // The working directory belongs to the whole process, so it is saved here and put back before
  // the teardown removes the folder.
  fs::path old = fs::current_path();
  std::string target = root_.string() + "  ";
  int32_t status = -1;
  SetDirectory(target.data(), &status, static_cast<int32_t>(target.size()));
  // Here 1 means success and 0 failure, the reverse of the file calls, where 0 is success.
  EXPECT_EQ(status, 1);
  char buf[255];
  GetCurrentDirectoryX(" ", buf, 1, sizeof buf);
  EXPECT_EQ(trimmed(buf, sizeof buf), fs::canonical(root_).string());
  std::string missing = (root_ / "missing").string();
  SetDirectory(missing.data(), &status, static_cast<int32_t>(missing.size()));
  EXPECT_EQ(status, 0);
  fs::current_path(old);

  char drive[4] = {'x', 'x', 'x', 'x'};
  GetCurrentDrive(drive, 4);
  // Four blanks are expected over the four x characters, so the call must fill the whole buffer.
  EXPECT_EQ(std::string(drive, 4), "    ");

  setenv("VK_TEST_VALUE", "some value", 1);
  // The length 15 is the 13 characters of the name plus two blanks, which must not become part of
  // the name looked up.
  GetEnvironVariable("VK_TEST_VALUE  ", buf, 15, sizeof buf);
  EXPECT_EQ(trimmed(buf, sizeof buf), "some value");
  GetEnvironVariable("VK_TEST_UNSET_VALUE", buf, 19, sizeof buf);
  // The buffer still held "some value" from the call before, so an unset variable must blank it
  // out.
  EXPECT_EQ(trimmed(buf, sizeof buf), "");

  // Of the 14 characters the last two are padding; the blank inside the path has to survive.
  GetShortPath("/a long/path  ", buf, 14, sizeof buf);
  EXPECT_EQ(trimmed(buf, sizeof buf), "/a long/path");
}

TEST(PlatformModule, ModulePathIsTheFolderOfTheGivenCode) {
  char buf[255];
  // The length goes in as the room in the buffer and comes back as the characters used, so it is
  // set again before each call.
  int32_t len = sizeof buf;
  // An address in this program gives the program's own folder and name.
  GetModuleName(reinterpret_cast<const void*>(&trimmed), buf, &len);
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(len)), exe);
  len = sizeof buf;
  GetModulePath(reinterpret_cast<const void*>(&trimmed), buf, &len);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(len)), fs::path(exe).parent_path().string());
  // An address inside the helper library gives that library's file.
  len = sizeof buf;
  GetModuleName(reinterpret_cast<const void*>(&SendMsg), buf, &len);
  // Only the file name is compared, because the folder of the library depends on where it was
  // built.
  EXPECT_EQ(fs::path(std::string(buf, static_cast<std::size_t>(len))).filename(),
            "libvoskextern.so");
  // A short buffer gets the first characters and the length it holds.
  char small[4];
  len = 4;
  GetModuleName(reinterpret_cast<const void*>(&trimmed), small, &len);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(std::string(small, 4), exe.substr(0, 4));
}

TEST(PlatformSystem, VersionComesFromTheKernelRelease) {
  int32_t v[6] = {-1, -1, -1, -1, -1, -1};
  GetVer(v);
  struct utsname u {};
  ASSERT_EQ(uname(&u), 0);
  std::string expect =
      std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
  // The release may go on after the three numbers: 5, 15 and 0 match "5.15.0-generic". So just the
  // beginning is compared.
  EXPECT_EQ(std::string(u.release).compare(0, expect.size(), expect), 0) << u.release;
  EXPECT_EQ(v[0], 6);
  EXPECT_GT(v[1], 0);
  EXPECT_EQ(v[4], VOSK_PLATFORM_LINUX);

  char name[255];
  int32_t serial = 0;
  int32_t status = -1;
  GetVolInfo("/tmp", 4, name, sizeof name, &serial, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(name[0], '/');
  GetVolInfo("/no/such/place", 14, name, sizeof name, &serial, &status);
  EXPECT_NE(status, 0);

  auto t0 = std::chrono::steady_clock::now();
  SleepX(30);
  // Only the lower bound is checked, since a busy machine may wake the program later.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));
}

}  // namespace
