#include "app/bench_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/app_resources.h"
#include "app/bench_progress_delegate.h"
#include "app/event_loop_stall_meter.h"
#include "app/message_box_reporter.h"
#include "link/printable_text.h"

namespace quillon::app {
namespace {

// The fallback when a wake is lost: the table is never older than this.
constexpr int kRefreshMs = 200;

QString FromText(const std::string& text) { return QString::fromStdString(text); }

QString AskSettingsFile(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, QStringLiteral("Settings File"), {},
                                      QStringLiteral("Quillon settings (*.json);;All files (*)"));
}

QString AskBackupFolder(QWidget* parent) {
  return QFileDialog::getExistingDirectory(parent, QStringLiteral("Back Up Into Folder"));
}

// The name's ending says the format (.csv: CSV, else JSON Lines): a name
// typed without one takes the chosen filter's.
QString AskReportFile(QWidget* parent) {
  QFileDialog dialog(parent, QStringLiteral("Save Report"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QString csv = QStringLiteral("CSV report (*.csv)");
  dialog.setNameFilters({QStringLiteral("JSON Lines report (*.jsonl)"), csv});
  dialog.setDefaultSuffix(QStringLiteral("jsonl"));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, csv](const QString& filter) {
    dialog.setDefaultSuffix(filter == csv ? QStringLiteral("csv") : QStringLiteral("jsonl"));
  });
  dialog.selectFile(QStringLiteral("report.jsonl"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

// What each column needs at least: its title, or a wide value of it.
constexpr const char* kWideCells[kColumnCount] = {
    "64", "QSIM0064", "1-1.2.3", "ZT7410C", "100K", "monostable", "micro", "standard", "-127",
    "differs: counter 1K, chip 10K",
};

}  // namespace

BenchWindow::BenchWindow(BenchSetup setup, QWidget* parent)
    : QDialog(parent),
      ShowFailure([](const std::string& text) { ShowMessageBox(Message{text, {}}); }),
      bench_(std::make_unique<BenchPanel>(std::move(setup), *this)) {
  ChooseSettingsFile = [this] { return AskSettingsFile(this); };
  ChooseBackupFolder = [this] { return AskBackupFolder(this); };
  ChooseReportFile = [this] { return AskReportFile(this); };
  setWindowTitle(QStringLiteral("Quillon Bench"));
  setWindowIcon(LoadMainIcon());
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  BuildControls();
  if (const QByteArray path = qgetenv("QUILLON_BENCH_STALL_REPORT"); !path.isEmpty()) {
    stallMeter_ = std::make_unique<EventLoopStallMeter>(path.toStdString());
  }
  refreshTimer_ = new QTimer(this);
  connect(refreshTimer_, &QTimer::timeout, this, &BenchWindow::TakeInChanges);
  refreshTimer_->start(kRefreshMs);
  ShowAllRows();
  ShowState();
}

BenchWindow::~BenchWindow() {
  bench_.reset();  // every kit stops while the window still takes wakes
  delete table_;   // before the model it shows
}

void BenchWindow::BuildControls() {
  auto* layout = new QVBoxLayout(this);

  // Program All's settings: the panel's groups, then a settings file that
  // stands for them.
  choices_ = std::make_unique<BenchChoiceGroups>(this);
  auto* settingsRow = new QHBoxLayout;
  for (QGroupBox* box : choices_->Boxes()) settingsRow->addWidget(box);
  settingsRow->addStretch(1);
  layout->addLayout(settingsRow);

  auto* fileRow = new QHBoxLayout;
  auto* fileLabel = new QLabel(QStringLiteral("Settings file:"), this);
  settingsFile_ = new QLineEdit(this);
  settingsFile_->setAccessibleName(QStringLiteral("Settings file:"));
  settingsFile_->setPlaceholderText(QStringLiteral("none: Program All programs the choices above"));
  fileLabel->setBuddy(settingsFile_);
  auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
  browse->setAutoDefault(false);
  connect(browse, &QPushButton::clicked, this, [this] {
    if (const QString path = ChooseSettingsFile ? ChooseSettingsFile() : QString(); !path.isEmpty()) {
      settingsFile_->setText(path);
    }
  });
  // A settings file stands for the choices: they are greyed while one is given.
  connect(settingsFile_, &QLineEdit::textChanged, this, [this](const QString& path) {
    for (QGroupBox* box : choices_->Boxes()) box->setEnabled(path.isEmpty());
  });
  fileRow->addWidget(fileLabel);
  fileRow->addWidget(settingsFile_, 1);
  fileRow->addWidget(browse);
  layout->addLayout(fileRow);

  table_ = new QTableView(this);
  table_->setModel(&model_);
  table_->setAccessibleName(QStringLiteral("Kits"));
  table_->setItemDelegateForColumn(kColumnState, new BenchProgressDelegate(table_));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideRight);
  table_->setShowGrid(false);
  table_->setAlternatingRowColors(true);
  table_->setTabKeyNavigation(false);  // Tab goes on to the buttons
  table_->verticalHeader()->hide();    // the "#" column numbers the kits
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
  QHeaderView* header = table_->horizontalHeader();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setHighlightSections(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);  // over the cells' text
  header->setStretchLastSection(true);
  const QFontMetrics metrics = header->fontMetrics();
  for (int c = 0; c < kColumnCount; ++c) {
    const int title = metrics.horizontalAdvance(FromText(ColumnTitle(c))) + 28;  // room for the sort arrow
    const int cell = table_->fontMetrics().horizontalAdvance(QString::fromLatin1(kWideCells[c])) + 16;
    header->resizeSection(c, std::max(title, cell));
  }
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
    if (!bench_) return;
    bench_->SortBy(column);
    ShowAllRows();
  });
  layout->addWidget(table_, 1);
  table_->setFocus();  // the kits first, when the window opens

  auto* actionRow = new QHBoxLayout;
  const auto add = [&](const char* text, void (BenchWindow::*act)()) {
    QPushButton* button = AddAction(text, act);
    actionRow->addWidget(button);
    return button;
  };
  add("&Read All", &BenchWindow::ReadAll);
  add("&Program All", &BenchWindow::ProgramAll);
  add("&Verify All", &BenchWindow::VerifyAll);
  add("&Back Up...", &BenchWindow::BackUp);
  stop_ = add("&Stop", &BenchWindow::Stop);
  add("Save Repor&t...", &BenchWindow::SaveReport);
  actionRow->addStretch(1);
  add("Program each kit as it is plugged &in", &BenchWindow::ProgramEachPlugged);
  actions_.erase(std::find(actions_.begin(), actions_.end(), stop_));
  layout->addLayout(actionRow);

  summary_ = new QLabel(this);
  summary_->setTextFormat(Qt::PlainText);
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(summary_);

  // Wide enough for every column, also beside the scroll bar of a long
  // list, and for every button side by side.
  int tableWidth = 2 * table_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table_);
  for (int c = 0; c < kColumnCount; ++c) tableWidth += header->sectionSize(c);
  const int rows = 8;
  const int tableHeight = header->sizeHint().height() + rows * table_->verticalHeader()->defaultSectionSize() +
                          2 * table_->frameWidth();
  table_->setMinimumHeight(header->sizeHint().height() + 3 * table_->verticalHeader()->defaultSectionSize());
  const QMargins margins = layout->contentsMargins();
  resize(std::max(tableWidth + margins.left() + margins.right(), sizeHint().width()),
         sizeHint().height() - table_->sizeHint().height() + tableHeight);
}

QPushButton* BenchWindow::AddAction(const char* text, void (BenchWindow::*act)()) {
  auto* button = new QPushButton(QString::fromLatin1(text), this);
  button->setAutoDefault(false);  // no button is the default: Enter presses the focused one (keyPressEvent)
  // Some room around a long text, whatever the style's own margins.
  button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&'))) + 24);
  connect(button, &QPushButton::clicked, this, act);
  actions_.push_back(button);
  return button;
}

void BenchWindow::Wake() {
  // Any thread: one queued call for any number of wakes before it runs.
  if (wakePosted_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        wakePosted_ = false;
        TakeInChanges();
      },
      Qt::QueuedConnection);
}

void BenchWindow::TakeInChanges() {
  if (!bench_) return;
  const BenchChanges changes = bench_->Refresh();
  if (changes.rows) {
    ShowAllRows();
  } else if (!changes.changed.empty()) {
    model_.ShowChanged(bench_->Rows(), changes.changed);
  }
  if (changes.Any()) ShowState();
}

void BenchWindow::ShowAllRows() {
  if (!bench_) return;
  // The selection and the current row follow their kits to wherever they are now.
  const std::vector<std::string> selected = SelectedKeys();
  const QModelIndex current = table_->currentIndex();
  const std::string currentKey =
      current.isValid() ? model_.Rows()[static_cast<std::size_t>(current.row())].key : std::string();
  model_.ShowAll(bench_->Rows());
  QItemSelection selection;
  for (const std::string& key : selected) {
    if (const int row = model_.RowOf(key); row >= 0) {
      selection.select(model_.index(row, 0), model_.index(row, kColumnCount - 1));
    }
  }
  QItemSelectionModel* selectionModel = table_->selectionModel();
  if (const int row = currentKey.empty() ? -1 : model_.RowOf(currentKey); row >= 0) {
    selectionModel->setCurrentIndex(model_.index(row, current.column()), QItemSelectionModel::NoUpdate);
  }
  selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
  table_->horizontalHeader()->setSortIndicator(bench_->SortColumn(), bench_->SortAscending() ? Qt::AscendingOrder
                                                                                             : Qt::DescendingOrder);
}

void BenchWindow::ShowState() {
  if (!bench_) return;
  summary_->setText(FromText(ShownText(bench_->Summary())));
  const bool busy = bench_->Busy();
  for (QPushButton* button : actions_) button->setEnabled(!busy);
  stop_->setEnabled(busy);
  if (stallMeter_) stallMeter_->SetMeasuring(busy);
}

std::vector<std::string> BenchWindow::SelectedKeys() const {
  std::vector<int> rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());  // in the order shown, not the order chosen
  std::vector<std::string> keys;
  for (const int row : rows) {
    if (row >= 0 && row < model_.rowCount()) keys.push_back(model_.Rows()[static_cast<std::size_t>(row)].key);
  }
  return keys;
}

std::string BenchWindow::SettingsFileOrAsk() {
  if (!settingsFile_->text().isEmpty()) return settingsFile_->text().toStdString();
  return ChooseSettingsFile ? ChooseSettingsFile().toStdString() : std::string();
}

void BenchWindow::Answer(const StepResult& result) {
  TakeInChanges();  // the action's first rows and the busy buttons at once
  if (result.Failed() && ShowFailure) ShowFailure(ShownFailure(result));
}

void BenchWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (listing_ || !bench_) return;
  listing_ = true;
  bench_->StartListing();
}

void BenchWindow::keyPressEvent(QKeyEvent* event) {
  // Enter presses the focused push button, as Space does; elsewhere (the
  // table, the settings) it starts nothing.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button != nullptr && button->isEnabled()) button->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void BenchWindow::done(int result) {
  if (stallMeter_) stallMeter_->SetMeasuring(false);
  QDialog::done(result);
  // Gone from the screen; now every kit stops (supply off) and its session closes.
  refreshTimer_->stop();
  bench_.reset();
}

void BenchWindow::ReadAll() {
  if (bench_) Answer(bench_->ReadAll(SelectedKeys()));
}

void BenchWindow::ProgramAll() {
  if (!bench_) return;
  const std::string file = settingsFile_->text().toStdString();
  Answer(file.empty() ? bench_->ProgramAll(SelectedKeys(), choices_->Choice())
                      : bench_->ProgramAllFrom(SelectedKeys(), file));
}

void BenchWindow::VerifyAll() {
  if (!bench_) return;
  const std::string file = SettingsFileOrAsk();
  if (!file.empty() && bench_) Answer(bench_->VerifyAll(SelectedKeys(), file));
}

void BenchWindow::BackUp() {
  if (!bench_) return;
  const std::string folder = ChooseBackupFolder ? ChooseBackupFolder().toStdString() : std::string();
  if (!folder.empty() && bench_) Answer(bench_->BackUpAll(SelectedKeys(), folder));
}

void BenchWindow::Stop() {
  if (!bench_) return;
  bench_->Stop();
  TakeInChanges();
}

void BenchWindow::SaveReport() {
  if (!bench_) return;
  // Nothing to save: said at once, without a file dialog first.
  if (!bench_->HasRecords()) return Answer(bench_->SaveReport({}));
  const std::string path = ChooseReportFile ? ChooseReportFile().toStdString() : std::string();
  if (!path.empty() && bench_) Answer(bench_->SaveReport(path));
}

void BenchWindow::ProgramEachPlugged() {
  if (!bench_) return;
  const std::string file = SettingsFileOrAsk();
  if (!file.empty() && bench_) Answer(bench_->ProgramEachPlugged(file));
}

}  // namespace quillon::app
