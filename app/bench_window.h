#pragma once
// The bench window on Qt: a view of the bench's logic (bench_panel/). It
// shows the logic's rows in a table, its summary in a line below, and
// turns the buttons into the logic's actions on the selected kits (or
// every kit); the kits run on threads of the logic's own, and the window
// only takes in what they left when the logic wakes it, so the window's
// thread never waits for a kit.

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/bench_choice_groups.h"
#include "app/bench_table_model.h"
#include "bench_panel/bench_panel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace quillon::app {

class EventLoopStallMeter;

class BenchWindow : public QDialog, public BenchHost {
  Q_OBJECT

 public:
  explicit BenchWindow(BenchSetup setup, QWidget* parent = nullptr);
  // The kits stop (supply off) before the window goes.
  ~BenchWindow() override;

  // What the window asks of the user; empty when the user cancels. File
  // dialogs unless a test puts in its own.
  std::function<QString()> ChooseSettingsFile;  // a settings file to program or compare with
  std::function<QString()> ChooseBackupFolder;  // Back Up...
  std::function<QString()> ChooseReportFile;    // Save Report...
  // An action that could not start: its text (outside text escaped) in a
  // message box (tests put in their own).
  std::function<void(const std::string& text)> ShowFailure;

  // From any thread: the logic has something new; the window takes it in
  // soon, on its own thread (many wakes before then make one).
  void Wake() override;

  // The logic; null once the window has ended.
  BenchPanel* Bench() { return bench_.get(); }
  QTableView* Table() const { return table_; }
  const BenchTableModel& Model() const { return model_; }
  QLabel* SummaryLabel() const { return summary_; }
  QLineEdit* SettingsFileEdit() const { return settingsFile_; }

  // Takes in what the kits and the listing left (as a wake does).
  void TakeInChanges();

  // Ends the window; the logic goes with it, every kit's session closed.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  QPushButton* AddAction(const char* text, void (BenchWindow::*act)());
  void ShowAllRows();
  void ShowState();
  std::vector<std::string> SelectedKeys() const;
  // The settings file of the edit, or else one the user chooses; empty: cancelled.
  std::string SettingsFileOrAsk();
  void Answer(const StepResult& result);

  // The actions.
  void ReadAll();
  void ProgramAll();
  void VerifyAll();
  void BackUp();
  void Stop();
  void SaveReport();
  void ProgramEachPlugged();

  BenchTableModel model_;
  std::unique_ptr<BenchPanel> bench_;
  std::atomic<bool> wakePosted_{false};
  bool listing_ = false;
  std::unique_ptr<EventLoopStallMeter> stallMeter_;  // QUILLON_BENCH_STALL_REPORT

  QTableView* table_ = nullptr;
  std::unique_ptr<BenchChoiceGroups> choices_;
  QLineEdit* settingsFile_ = nullptr;
  QLabel* summary_ = nullptr;
  QTimer* refreshTimer_ = nullptr;
  std::vector<QPushButton*> actions_;  // every one but Stop
  QPushButton* stop_ = nullptr;
};

}  // namespace quillon::app
