// SPDX-License-Identifier: GPL-3.0-or-later
// What the program tells the user and asks them: message boxes in the
// window (in front of whichever of its windows is active), printed lines in
// the command-line tool, scripted answers in tests and benches. Boxes carry
// the program's name as their title.
#pragma once

#include <string>

namespace kelvoran::model {

class Prompter {
 public:
  enum class Choice { kYes, kNo, kCancel };

  virtual ~Prompter() = default;
  // A message with an OK button; returns when it was closed.
  virtual void Inform(const std::string& text) = 0;
  // The same for a failure or a problem: the box carries the warning icon.
  virtual void Warn(const std::string& text) { Inform(text); }
  // A Yes/No question with No preselected; true only for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // Yes, No and Cancel with Yes preselected; closing the box is Cancel. One
  // that shows nothing answers No, which loses nothing.
  virtual Choice AskYesNoCancel(const std::string& /*text*/) { return Choice::kNo; }
};

}  // namespace kelvoran::model
