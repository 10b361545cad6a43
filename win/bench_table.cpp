/*
 * Fills, sorts visibly and paints a list view that holds no row data, only a row count and the
 * selection. Attach must come first, since the other methods send to the handle it stores. ShowAll
 * then sets the count and records the rows' keys in order, and that record turns list positions
 * back into keys for the selection. When the list needs a cell, a tip or a painting step, it
 * notifies its parent, which passes this to OnNotify along with the rows. Those rows must stand in
 * the order last given to ShowAll, because both sides speak in positions.
 */
#include "win/bench_table.h"

#include <algorithm>
#include <array>
#include <cwchar>

#include "win/wide_text.h"

namespace quillon::win {
namespace {

// Each column's width in dialog units, as it opens; State takes the rest.
constexpr std::array<int, kColumnCount> kColumnWidths = {28, 52, 46, 38, 36, 46, 30, 44, 24, 0};
constexpr int kStateLeastWidth = 90;

// MapDialogRect works only with a dialog's handle, so the list's parent must be the dialog. The
// units go in as the right edge of a rectangle starting at 0, which comes back as the width in
// pixels.
int DialogUnitsToPixels(HWND list, int units) {
  RECT width{0, 0, units, 0};
  ::MapDialogRect(::GetParent(list), &width);
  return width.right;
}

// The room counts the terminator: with room for 5, "Ready" is cut to "Read" and a null. A null
// buffer or no room leaves everything untouched.
void CopyOut(const std::wstring& text, wchar_t* to, int room) {
  if (to == nullptr || room <= 0) return;
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(room - 1));
  std::wmemcpy(to, text.data(), count);
  to[count] = L'\0';
}

}  // namespace

void BenchTable::Attach(HWND list) {
  list_ = list;
  const ::DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER;
  ::SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  for (int column = 0; column < kColumnCount; ++column) {
    std::wstring title = Wide(ColumnTitle(column));
    LVCOLUMNW entry{};
    entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
    entry.fmt = column == kColumnIndex || column == kColumnTrim ? LVCFMT_RIGHT : LVCFMT_LEFT;
    entry.pszText = title.data();
    // State goes in with width 0 and gets its real width from FitStateColumn, once the other
    // columns can be measured.
    entry.cx = DialogUnitsToPixels(list_, kColumnWidths[static_cast<std::size_t>(column)]);
    entry.iSubItem = column;
    ::SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&entry));
  }
  FitStateColumn();
}

void BenchTable::ShowAll(const std::vector<BenchRow>& rows) {
  // Selection and focus are read before the keys are replaced, since the list's positions still
  // refer to the old order.
  const std::vector<std::string> selected = SelectedKeys();
  const int focusedAt = static_cast<int>(::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  const std::string focused =
      focusedAt >= 0 && static_cast<std::size_t>(focusedAt) < shownKeys_.size() ? shownKeys_[focusedAt] : "";

  shownKeys_.clear();
  for (const BenchRow& row : rows) shownKeys_.push_back(row.key);
  ::SendMessageW(list_, LVM_SETITEMCOUNT, rows.size(), LVSICF_NOSCROLL);

  // The list keeps its states by position, so they are wiped (item -1 means every item) and set
  // again by key. If B is selected in A, B, C and the order becomes C, A, B, position 1 is cleared
  // and position 2 selected. A key that has gone is simply dropped.
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  ::SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  for (std::size_t i = 0; i < shownKeys_.size(); ++i) {
    state.state = 0;
    if (std::find(selected.begin(), selected.end(), shownKeys_[i]) != selected.end()) state.state |= LVIS_SELECTED;
    if (!focused.empty() && shownKeys_[i] == focused) state.state |= LVIS_FOCUSED;
    if (state.state != 0) ::SendMessageW(list_, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
  }
  ::InvalidateRect(list_, nullptr, FALSE);
}

// Positions are those of the last ShowAll; first and last item of the range are the same row.
void BenchTable::ShowChanged(const std::vector<std::size_t>& changed) {
  for (std::size_t row : changed) ::SendMessageW(list_, LVM_REDRAWITEMS, row, static_cast<LPARAM>(row));
}

void BenchTable::ShowSort(int column, bool ascending) {
  HWND header = reinterpret_cast<HWND>(::SendMessageW(list_, LVM_GETHEADER, 0, 0));
  for (int i = 0; i < kColumnCount; ++i) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    ::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    // The format is read first and only the arrow bits change, so each title keeps its alignment.
    // Clearing them on every column removes the arrow from the column sorted before.
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == column) item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
    ::SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
}

void BenchTable::FitStateColumn() {
  RECT client{};
  ::GetClientRect(list_, &client);
  int others = 0;
  for (int column = 0; column < kColumnCount; ++column) {
    if (column != kColumnState) others += static_cast<int>(::SendMessageW(list_, LVM_GETCOLUMNWIDTH, column, 0));
  }
  // Widths are asked of the list, so columns the user has dragged count as they stand. With a
  // client 600 wide and others at 420, State gets 180; if the others leave less than the minimum,
  // the minimum wins and the columns run past the client's edge.
  const int width = std::max<int>(client.right - others, DialogUnitsToPixels(list_, kStateLeastWidth));
  ::SendMessageW(list_, LVM_SETCOLUMNWIDTH, kColumnState, width);
}

std::vector<std::string> BenchTable::SelectedKeys() const {
  std::vector<std::string> keys;
  int at = -1;
  // The search starts after the given item, so -1 begins at the first row, and the -1 returned at
  // the end stops the loop.
  while ((at = static_cast<int>(::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(at), LVNI_SELECTED))) >= 0) {
    if (static_cast<std::size_t>(at) < shownKeys_.size()) keys.push_back(shownKeys_[at]);
  }
  return keys;
}

bool BenchTable::OnNotify(const NMHDR& header, const std::vector<BenchRow>& rows, LRESULT& result) {
  if (header.hwndFrom != list_) return false;
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      // The answer goes back inside the list's own structure, hence the cast from const.
      auto& shown = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
      if ((shown.item.mask & LVIF_TEXT) == 0) return false;
      const auto at = static_cast<std::size_t>(shown.item.iItem);
      cellText_ = at < rows.size() ? Wide(CellText(rows[at], shown.item.iSubItem)) : std::wstring();
      CopyOut(cellText_, shown.item.pszText, shown.item.cchTextMax);
      result = 0;
      return true;
    }
    case LVN_GETINFOTIPW: {
      auto& tip = const_cast<NMLVGETINFOTIPW&>(reinterpret_cast<const NMLVGETINFOTIPW&>(header));
      const auto at = static_cast<std::size_t>(tip.iItem);
      if (at >= rows.size()) return false;
      CopyOut(Wide(RowAccessibleName(rows[at])), tip.pszText, tip.cchTextMax);
      result = 0;
      return true;
    }
    case NM_CUSTOMDRAW:
      result = OnCustomDraw(const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header)), rows);
      return true;
    default:
      return false;
  }
}

// The list asks for each finer stage only if the coarser one requested it: whole list, then row,
// then cell. Breaking this chain would stop the bar from being drawn.
LRESULT BenchTable::OnCustomDraw(NMLVCUSTOMDRAW& draw, const std::vector<BenchRow>& rows) const {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      const auto at = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
      // A negative percent means no bar; such cells, and the other columns, are painted by the
      // list itself.
      if (draw.iSubItem != kColumnState || at >= rows.size() || rows[at].percent < 0) return CDRF_DODEFAULT;
      DrawProgress(draw.nmcd.hdc, static_cast<int>(at), rows[at]);
      // Keeps the list from painting its own text over the bar.
      return CDRF_SKIPDEFAULT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

void BenchTable::DrawProgress(HDC dc, int item, const BenchRow& row) const {
  RECT cell{};
  // The message takes its input in the rectangle it fills: top holds the column, left the part
  // wanted.
  cell.top = kColumnState;
  cell.left = LVIR_BOUNDS;
  ::SendMessageW(list_, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
  const bool selected = (::SendMessageW(list_, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_SELECTED) &
                         LVIS_SELECTED) != 0;
  // The row's own background around the bar, as the list view paints it.
  const int background = !selected ? COLOR_WINDOW : ::GetFocus() == list_ ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
  ::FillRect(dc, &cell, ::GetSysColorBrush(background));

  // The bar: a framed trough, filled from the left as far as the kit has come.
  RECT bar = cell;
  ::InflateRect(&bar, -3, -1);
  ::FrameRect(dc, &bar, ::GetSysColorBrush(COLOR_BTNSHADOW));
  ::InflateRect(&bar, -1, -1);
  ::FillRect(dc, &bar, ::GetSysColorBrush(COLOR_WINDOW));
  RECT done = bar;
  // Multiplied before dividing, so whole numbers keep their precision: a trough 200 wide at 35
  // percent fills 70. The clamp keeps a figure above 100 inside the trough.
  done.right = bar.left + (bar.right - bar.left) * std::clamp(row.percent, 0, 100) / 100;
  ::FillRect(dc, &done, ::GetSysColorBrush(COLOR_HIGHLIGHT));

  // The state in words across it, light on the filled part, dark on the
  // rest; the row's full height, so no letter is cut.
  const std::wstring text = Wide(StateText(row));
  HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(list_, WM_GETFONT, 0, 0)));
  ::SetBkMode(dc, TRANSPARENT);
  const RECT filled{done.left, cell.top, done.right, cell.bottom};
  const RECT empty{done.right, cell.top, bar.right, cell.bottom};
  // The same text is drawn twice in the same area, each time clipped to one part, so the halves of
  // a letter on the boundary meet exactly. At 0 or 100 percent one part has no width and is
  // skipped.
  for (const auto& [part, colour] : {std::pair{filled, COLOR_HIGHLIGHTTEXT}, std::pair{empty, COLOR_WINDOWTEXT}}) {
    if (part.right <= part.left) continue;
    // Clipping can only shrink the region, so without the restore the second part would be cut
    // against the first and show nothing.
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
    ::SetTextColor(dc, ::GetSysColor(colour));
    RECT area{bar.left, cell.top, bar.right, cell.bottom};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::RestoreDC(dc, saved);
  }
  ::SelectObject(dc, oldFont);
}

}  // namespace quillon::win
