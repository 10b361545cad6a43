#include "cli/output_files.h"

#include <filesystem>
#include <vector>

#include "chip/backup_file.h"
#include "link/file_names.h"
#include "link/printable_text.h"

namespace quillon::cli {
namespace {

namespace fs = std::filesystem;

// One file the call names, and what it does with it.
struct Named {
  std::string role;  // "read --save", "program --from", "--trace", "--report", "--sim-state"
  std::string path;
  bool reads = false;
  bool writes = false;
  std::shared_ptr<KeptFile>* saveTo = nullptr;  // read --save: where its file goes
};

// A device or FIFO holds nothing to lose: /dev/null (NUL) may take two outputs.
bool HoldsNothing(const std::string& path) {
#if defined(_WIN32)
  if (IsWindowsDeviceName(path)) return true;
#endif
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  return !ec && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

std::string Clash(const Named& a, const Named& b) {
  const Named& writer = a.writes ? a : b;
  const Named& other = &writer == &a ? b : a;
  if (other.reads) {
    return writer.role + " " + QuotedText(writer.path) + " is the file that " + other.role + " reads (" +
           QuotedText(other.path) + "); a call never writes a file it reads: write to another file";
  }
  return writer.role + " " + QuotedText(writer.path) + " and " + other.role + " " + QuotedText(other.path) +
         " are the same file; give one of them another name";
}

std::vector<Named> NamedFiles(Invocation& invocation) {
  std::vector<Named> named;
  for (Step& step : invocation.steps) {
    if (auto* read = std::get_if<ReadStep>(&step); read != nullptr && !read->savePath.empty()) {
      named.push_back({"read --save", read->savePath, false, true, &read->saveTo});
    }
    if (const auto* program = std::get_if<ProgramStep>(&step); program != nullptr && !program->fromPath.empty()) {
      named.push_back({"program --from", program->fromPath, true, false});
    }
    if (const auto* verify = std::get_if<VerifyStep>(&step); verify != nullptr && !verify->fromPath.empty()) {
      named.push_back({"verify --from", verify->fromPath, true, false});
    }
  }
  const Options& o = invocation.options;
  if (!o.tracePath.empty()) named.push_back({"--trace", o.tracePath, false, true});
  if (!o.reportPath.empty()) named.push_back({"--report", o.reportPath, false, true});
  if (!o.simStatePath.empty()) named.push_back({"--sim-state", o.simStatePath, true, true});
  if (!o.logPath.empty()) named.push_back({"--log", o.logPath, false, true});
  return named;
}

}  // namespace

OutputFiles PrepareOutputs(Invocation& invocation) {
  OutputFiles files;
  std::vector<Named> named = NamedFiles(invocation);
  for (std::size_t i = 0; i < named.size(); ++i) {
    for (std::size_t j = i + 1; j < named.size(); ++j) {
      const Named& a = named[i];
      const Named& b = named[j];
      if (!a.writes && !b.writes) continue;
      if (!SameFile(a.path, b.path)) continue;
      if (!a.reads && !b.reads && HoldsNothing(a.path)) continue;
      files.error = Clash(a, b);
      return files;
    }
  }
  if (!invocation.options.backupDir.empty()) {
    if (std::string problem = BackupFolderProblem(invocation.options.backupDir); !problem.empty()) {
      files.error = "--backup: " + problem;
      return files;
    }
  }
  // Those that may wait for a reader first: a stop signal while one waits
  // then leaves no new file behind.
  for (const bool waiting : {true, false}) {
    for (const Named& file : named) {
      // The driver's own files: made with it.
      if (!file.writes || file.role == "--trace" || file.role == "--sim-state") continue;
      if (HoldsNothing(file.path) != waiting) continue;
      // A log, and a production loop's report, which has no end to wait for.
      if (file.role == "--log" || (file.role == "--report" && invocation.options.watch)) {
        std::string error;
        std::unique_ptr<AppendLog>& opened = file.role == "--log" ? files.log : files.reportLog;
        opened = AppendLog::Open(file.path, error);
        if (!opened) {
          files.error = file.role + ": " + error;
          return files;
        }
        continue;
      }
      std::string error;
      // A report's new files hold the records of batches that did not
      // finish: kept, and named.
      const bool report = file.role == "--report";
      std::unique_ptr<KeptFile> made =
          KeptFile::Create(file.path, error, report ? KeptFile::Leftovers::Keep : KeptFile::Leftovers::Remove);
      if (!made) {
        files.error = file.role + ": " + error;
        return files;
      }
      if (file.saveTo != nullptr) {
        *file.saveTo = std::move(made);
      } else {
        for (const std::string& earlier : made->Earlier()) {
          files.notes.push_back("--report: a batch that did not finish left its records in " + QuotedText(earlier) +
                                "; they stay there until you remove that file");
        }
        files.report = std::move(made);
      }
    }
  }
  return files;
}

}  // namespace quillon::cli
