// How mizaro-batch names a drawing and its folders to the jobs, which see the host's files
// through DOS names: the drawing's folder is a drive of its own, its output folder another (or
// the same), and the drawing is named by its host name written in full where that reaches it,
// so the outputs carry its host stem ("Floor Plan.dxf" gives "Floor Plan.HED"); otherwise by
// the 8.3 name it is listed under, and the outputs carry that.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dos.hpp"

namespace mz::batch {

inline constexpr char kDrawingDrive = 'D';
inline constexpr char kOutputDrive = 'E';

// The name a job takes for a drawing (Shift JIS, without folder) and the extension of its
// drawing files (DXFFILE, 1-3 bytes).
struct JobName {
  std::string name;
  std::string extension;
};

// The drawing (a host file in the folder mapped to `drive`) as the jobs can reach it; nullopt
// with the reason when they cannot (a name without extension, a hidden file).
std::optional<JobName> NameForJobs(Dos& dos, char drive, const std::filesystem::path& drawing,
                                   std::string& why);

// The host name written in full, when it can be (a Shift JIS form, no character the DOS names
// refuse, an extension of 1-3 bytes); whether it reaches the drawing is NameForJobs's to tell
// (it does unless a case twin stands before it).
std::optional<JobName> FullName(const std::filesystem::path& drawing);

// Maps the drives of one drawing onto dos: its folder as D:, its output folder (the same, or
// another) reached through E:. Returns the DOS path of the output folder (OUTPATH, ending in
// "\"), or nullopt with the reason.
std::optional<std::string> MapDrives(Dos& dos, const std::filesystem::path& drawingFolder,
                                     const std::filesystem::path& outputFolder, std::string& why);

// The host name's stem: all of it before its last dot ("Floor Plan.dxf" -> "Floor Plan").
std::string HostStem(const std::filesystem::path& file);

// The host file a job's output name (Shift JIS, in a folder the dos reaches as `folder`, a DOS
// path ending in "\") stands for.
std::filesystem::path OutputHostPath(Dos& dos, const std::string& folder, const std::string& name);

}  // namespace mz::batch
