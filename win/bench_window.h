#pragma once
// The bench window on Windows: a native dialog with the kits' table, the
// four groups of settings for Program All, the settings file and the
// actions, a view of the bench's logic (bench_panel/bench_panel.h). It
// hands every click to the logic and shows what the logic's Refresh()
// leaves: woken by a message the kits' threads post (BenchHost::Wake),
// and every 200 ms besides. Its thread never waits for a kit.
//
// However it closes (Escape, the close box, Alt+F4, a stop signal, the
// end of the Windows session), the bench goes with the window: every kit
// stopped, its supply off, before the window's last message returns.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_panel/bench_panel.h"
#include "win/bench_layout.h"
#include "win/bench_table.h"
#include "win/native_dialog.h"

namespace quillon::win {

class BenchWindow final : public NativeDialog, public BenchHost {
 public:
  explicit BenchWindow(BenchSetup setup);
  ~BenchWindow() override;
  BenchWindow(const BenchWindow&) = delete;
  BenchWindow& operator=(const BenchWindow&) = delete;

  // DoModal() runs the window until it closes; the window and the bench
  // are gone when it returns. Create() makes it for a test's own loop.
  // How the window ended: IDCANCEL; 0 while it is open.
  int Result() const { return result_; }
  // The bench while the window is open; null once it has closed.
  BenchPanel* Bench() { return bench_.get(); }
  const BenchTable& Table() const { return table_; }

  // A stop signal (Ctrl+C, ...) by its Linux number, from any thread: the
  // window closes as Escape closes it, on its own thread.
  void PostStop(int signal);
  // The stop signal that closed the window; 0 when none did.
  int StopSignal() const { return stopSignal_; }

  // What the window asks for with a file or folder dialog.
  enum class Ask { SettingsFile, BackupFolder, ReportFile };
  // How the window tells and asks; tests put in their own. An empty path
  // is a cancelled dialog.
  std::function<void(HWND owner, const std::string& text)> showMessage;
  std::function<std::string(HWND owner, Ask what)> askPath;

  // BenchHost: from any thread.
  void Wake() override;

 private:
  std::vector<WORD> MakeTemplate() override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnInitDialog() override;
  void OnCommand(int id, int code);
  INT_PTR OnNotify(const NMHDR& header);
  void OnSize();
  void OnMinMaxInfo(MINMAXINFO& info) const;
  void OnNcDestroy();

  void Act(int id);
  StepResult RunAction(int id, const std::vector<std::string>& keys);
  std::string SettingsFileText() const;
  std::string SettingsFileOrAsk();
  std::string AskFor(Ask what);
  ProgramChoice Choice() const;
  void Update();
  void ShowBusy(bool busy);
  void End(int result);
  void EndByStop(int signal);

  BenchSetup setup_;
  std::unique_ptr<BenchPanel> bench_;
  BenchTable table_;
  std::vector<BenchControl> controls_;
  std::atomic<HWND> wakeTarget_{nullptr};  // where the other threads post
  std::atomic<bool> wakePosted_{false};    // a wake message waits: no second one
  std::atomic<int> stopPending_{0};
  HICON icon_ = nullptr;
  bool gone_ = false;
  bool shownBusy_ = true;  // as the controls stand (all enabled until the first update)
  int result_ = 0;
  int stopSignal_ = 0;
  int lastAction_ = IDC_BENCH_READ_ALL;  // where the focus goes back to after Stop
};

// What the window does unless told otherwise.
void ShowBenchMessage(HWND owner, const std::string& text);
std::string AskBenchPath(HWND owner, BenchWindow::Ask what);

}  // namespace quillon::win
