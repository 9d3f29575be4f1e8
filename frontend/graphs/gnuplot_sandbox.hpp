// The confinement gnuplot runs under when it draws a script the program did
// not write: it can start no other process (no shell, no pipe, whatever
// string the script builds at run time) and can create or change files only
// beneath one folder, the graph's own. Both come from the kernel (a seccomp
// filter on the calls that make processes, a Landlock rule set on the calls
// that write files) and hold for gnuplot and anything it loads.
#pragma once

#include <QString>

class QProcess;

namespace vk::fe {

class GnuplotSandbox {
 public:
  // Prepares the confinement of a process that may write only beneath
  // `writable_folder` (and to /dev/null).
  explicit GnuplotSandbox(const QString& writable_folder);
  ~GnuplotSandbox();
  GnuplotSandbox(const GnuplotSandbox&) = delete;
  GnuplotSandbox& operator=(const GnuplotSandbox&) = delete;

  // The kernel can keep the process from starting others.
  bool confines_processes() const { return processes_; }
  // The kernel can keep the process from writing outside the folder.
  bool confines_writes() const { return ruleset_ >= 0; }
  // Applies the confinement to the process when it starts (before the
  // program is loaded, so the program is confined from its first
  // instruction). A child in which a confinement that was available cannot
  // be applied ends at once instead of running unconfined.
  void Apply(QProcess& process) const;

 private:
  bool processes_ = false;
  int ruleset_ = -1;
};

}  // namespace vk::fe
