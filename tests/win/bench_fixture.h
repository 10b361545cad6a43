#pragma once
// The Windows bench window on simulated kits (each on its own simulated
// clock), made in the test's own thread and worked the way a person's
// input reaches it: buttons clicked (BM_CLICK, or a mnemonic as Alt+key
// through the dialog's keyboard handling), keys to the focused control,
// mouse presses on a row or a column header, text typed into the settings
// file. Message boxes and the file dialogs' questions are recorded and
// answered instead of shown.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win/bench_window.h"

namespace quillon::test {

using Strings = std::vector<std::string>;

struct BenchFixture : ::testing::Test {
  std::filesystem::path dir;  // the test's own folder
  std::unique_ptr<win::BenchWindow> window;
  HWND dialog = nullptr;
  Strings messages;                          // every message box, in order
  std::vector<win::BenchWindow::Ask> asked;  // every file or folder dialog, in order
  std::string answer;                        // what those dialogs answer; empty: cancelled

  void SetUp() override;
  void TearDown() override;

  // The window on the simulated kits the options give (--sim-kits 3, ...),
  // shown, and every listed kit in the table.
  void Open(const Strings& simOptions, const std::string& reportPath = {});

  // Every message that waits, through the dialog's keyboard handling.
  void Pump();
  // Pumps (waiting for the next message or the refresh timer) until done
  // is true; false if it never became so.
  bool PumpUntil(const std::function<bool()>& done);
  // Until the action has ended.
  void Settle();

  HWND Control(int id) const;
  std::string Text(int id) const;
  bool Enabled(int id) const;
  bool Checked(int id) const;
  int FocusedId() const;

  void Click(int id);
  // A key pressed and released on the focused control; with Alt, as the
  // character a mnemonic is typed with.
  void Key(UINT virtualKey);
  void AltKey(char letter);
  void FocusAndType(int id, const std::string& text);
  // The left mouse button on a row (with Ctrl: added to the selection).
  void ClickRow(int row, bool control);
  void ClickHeader(int column);

  // What the table shows: each row's cells, as the list view gives them out.
  std::vector<Strings> Rows() const;
  Strings Column(int column) const;
  std::string Cell(int row, int column) const;
  // The summary line.
  std::string Summary() const { return Text(win::IDC_BENCH_SUMMARY); }

  std::string WriteFile(const std::string& name, const std::string& text) const;
};

}  // namespace quillon::test
