// The fuzz targets: each reader of outside input driven in-process on one input, on a headless
// machine whose drive C: is a temporary folder (the plotter's stream reader on its own). The
// program's own errors and ends are sound outcomes; a broken promise (the drawing lost, a write
// outside the drive) is a Finding.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/hardening/fuzz_engine.hpp"

namespace mz::fuzz {

struct TargetInfo {
  std::string name;
  Target run;
  std::vector<std::string> seeds;       // loaded when the target is made
  std::vector<std::string> dictionary;  // tokens of its input language
};

// A folder for the targets' drives: `root()/c` is drive C: and the current directory while a
// target runs; nothing else may appear under root().
class Workspace {
 public:
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path drive() const { return root_ / "c"; }
  // Empties drive C: and gives it DXF\ and OUT\ folders, with files of other users beside the
  // drawing: a case twin, long names, Shift JIS bytes, bytes of neither form, another report.
  void Reset() const;
  // Finding when anything but the drive folder stands under root().
  void CheckNothingOutside() const;

  // Every file of the drive: path below it -> bytes.
  using Files = std::map<std::string, std::string>;
  Files Snapshot() const;
  // Finding when a file of `before` that is no output of the job changed or went, or a file
  // appeared that is no output (hidden leftovers included).
  void CheckOthersUntouched(const Files& before,
                            const std::function<bool(const std::string&)>& isOutput) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path previousDirectory_;
};

// Target names: reader, settings, scan, report, autofix1, autofix2, hardcopy, plot.
std::vector<std::string> TargetNames();
// The target of that name working in the workspace (which must outlive it).
TargetInfo MakeTarget(const std::string& name, const Workspace& workspace);

}  // namespace mz::fuzz
