#pragma once
// The bench window's table of kits on Windows: a report-style list view
// whose cells are asked for as they are drawn (the logic's rows are the
// only copy), several rows selectable, the rows kept selected by their
// kits' keys when rows come, go or are sorted, and a progress bar drawn in
// the State cell of a kit being programmed. A row's tip is what a screen
// reader says of it.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "bench_panel/bench_rows.h"

namespace quillon::win {

class BenchTable {
 public:
  // The list view, made by the window; the columns go in here.
  void Attach(HWND list);
  HWND Window() const { return list_; }

  // Every row shown again (rows came, went or were sorted); the rows that
  // were selected stay selected.
  void ShowAll(const std::vector<BenchRow>& rows);
  // These rows (positions) drawn again.
  void ShowChanged(const std::vector<std::size_t>& changed);
  // The sort arrow on the column the rows are sorted by.
  void ShowSort(int column, bool ascending);
  // The State column takes what the others leave of the table's width.
  void FitStateColumn();

  // The selected rows' keys, in the order shown.
  std::vector<std::string> SelectedKeys() const;

  // The list view's notifications to its window: cell texts, tips and
  // drawing. True when handled; result is then the answer.
  bool OnNotify(const NMHDR& header, const std::vector<BenchRow>& rows, LRESULT& result);

 private:
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw, const std::vector<BenchRow>& rows) const;
  void DrawProgress(HDC dc, int item, const BenchRow& row) const;

  HWND list_ = nullptr;
  std::vector<std::string> shownKeys_;  // the keys of the rows shown, in order
  std::wstring cellText_;               // the last cell text handed out (lives until the next)
};

}  // namespace quillon::win
