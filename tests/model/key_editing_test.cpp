// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/key_editing.h"

#include <gtest/gtest.h>

#include "model/key_buttons.h"

namespace kelvoran::model {
namespace {

// Key codes used by the cases below.
constexpr KeyCode kA = 0x1E;
constexpr KeyCode kB = 0x30;
constexpr KeyCode kMute = 0x120;
constexpr KeyCode kMenu = 0x15D;
constexpr KeyCode kPower = 0x15E;
// Record number opened in most editor tests. It equals kA's code, and ChooseAssignment treats kA
// as this record's own key.
constexpr uint16_t kRecordA = 0x1E;

// The parameter defaults to 0, so most expected records need only a type and a value.
KeyAssignment Record(AssignmentType type, uint32_t value, uint16_t parameter = 0) {
  KeyAssignment record;
  record.type = type;
  record.value = value;
  record.parameter = parameter;
  return record;
}

// The editor tests read only a macro's id and cycle count.
Macro MacroWithId(uint16_t id, uint8_t cycles) {
  Macro macro;
  macro.SetId(id);
  macro.SetCycleCount(cycles);
  return macro;
}

// ---- Key events ----

struct EventCase {
  // One row of the capture table: the key code, its phase, whether the keyboard (not the mouse) is
  // chosen, and the expected verdict.
  KeyCode code;
  KeyPhase phase;
  bool keyboard_chosen;
  CaptureVerdict verdict;
};

class JudgeKeyEventTest : public testing::TestWithParam<EventCase> {};

// By the table: a keyboard press is captured, while repeats, releases and any press with the mouse
// chosen are swallowed. Mute and kNoKey pass through. Print Screen is captured on release, and the
// Windows and Menu keys are captured even with the mouse chosen. The Power code is swallowed.
TEST_P(JudgeKeyEventTest, FollowsTheCaptureRules) {
  const EventCase& c = GetParam();
  EXPECT_EQ(JudgeKeyEvent(c.code, c.phase, c.keyboard_chosen), c.verdict);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, JudgeKeyEventTest, testing::Values(
    EventCase{kB, KeyPhase::kPress, true, CaptureVerdict::kCapture},
    EventCase{kB, KeyPhase::kRepeat, true, CaptureVerdict::kSwallow},   // held: once
    EventCase{kB, KeyPhase::kRelease, true, CaptureVerdict::kSwallow},
    EventCase{kB, KeyPhase::kPress, false, CaptureVerdict::kSwallow},   // mouse chosen
    EventCase{kMute, KeyPhase::kPress, true, CaptureVerdict::kPass},    // media keys work on
    EventCase{kNoKey, KeyPhase::kPress, true, CaptureVerdict::kPass},
    EventCase{kKeyPrintScreen, KeyPhase::kRelease, true, CaptureVerdict::kCapture},
    EventCase{kKeyPrintScreen, KeyPhase::kPress, false, CaptureVerdict::kSwallow},
    EventCase{kKeyLeftWin, KeyPhase::kPress, false, CaptureVerdict::kCapture},
    EventCase{kKeyRightWin, KeyPhase::kPress, true, CaptureVerdict::kCapture},
    EventCase{kMenu, KeyPhase::kPress, false, CaptureVerdict::kCapture},
    EventCase{kKeyLeftWin, KeyPhase::kRepeat, false, CaptureVerdict::kSwallow},
    EventCase{kPower, KeyPhase::kPress, true, CaptureVerdict::kSwallow}));
// clang-format on

// ---- Targets and placement ----

TEST(EditorTargetTest, GKeysKeyButtonsAndOthers) {
  // The first G key button targets record 256 and button 1142 targets 263. kMacroOnlyControl
  // targets 264 and, unlike 1142, is flagged macro_only.
  EXPECT_EQ(EditorTargetOf(kGKeyButtonIds[0])->record, 256);
  EXPECT_EQ(EditorTargetOf(1142)->record, 263);
  EXPECT_FALSE(EditorTargetOf(1142)->macro_only);
  EXPECT_EQ(EditorTargetOf(kMacroOnlyControl)->record, 264);
  EXPECT_TRUE(EditorTargetOf(kMacroOnlyControl)->macro_only);
  // Every ordinary key button targets the key-table row of its own key code.
  for (const KeyButton& button : OrdinaryKeyButtons()) {
    EXPECT_EQ(EditorTargetOf(button.button_id)->record, *KeyCodeToRow(button.key_code));
  }
  // Fn and the unknown id 1016 give no target; the optional is tested as a bool.
  EXPECT_FALSE(EditorTargetOf(kFnButtonId));
  EXPECT_FALSE(EditorTargetOf(1016));  // D1
}

struct PlaceCase {
  ScreenRect button;
  ScreenRect expected;
};

class PlaceBesideButtonTest : public testing::TestWithParam<PlaceCase> {};

// The 300x200 window goes beside a button on a 1000x800 screen. Button {100,100,40,40} gives x =
// 140, y = 140 below right. At y 700, below would end at 940 > 800, so it goes above: y = 700 -
// 200 = 500. At x 900 it goes left: x = 900 - 300 = 600. When no corner fits, it falls back to
// below right even off screen.
TEST_P(PlaceBesideButtonTest, FirstCornerThatFits) {
  const ScreenRect screen{0, 0, 1000, 800};
  EXPECT_EQ(PlaceBesideButton(GetParam().button, 300, 200, screen), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Corners, PlaceBesideButtonTest, testing::Values(
    PlaceCase{{100, 100, 40, 40}, {140, 140, 300, 200}},   // below right
    PlaceCase{{100, 700, 40, 40}, {140, 500, 300, 200}},   // above right
    PlaceCase{{900, 100, 40, 40}, {600, 140, 300, 200}},   // below left
    PlaceCase{{900, 700, 40, 40}, {600, 500, 300, 200}},   // above left
    PlaceCase{{0, 0, 1000, 800}, {1000, 800, 300, 200}})); // none: below right
// clang-format on

TEST(PlaceTest, CentredOnTheScreen) {
  // x = 1920 + (1000 - 300) / 2 = 2270 and y = (800 - 200) / 2 = 300, so the screen's own origin
  // is added.
  EXPECT_EQ(CentreOnScreen(300, 200, {1920, 0, 1000, 800}), (ScreenRect{2270, 300, 300, 200}));
}

// ---- State ----

struct OpenCase {
  // name labels the generated test; the remaining fields are the stored record, the target's
  // macro_only flag, and what the editor should show after Open.
  const char* name;
  KeyAssignment stored;
  bool macro_only;
  EditorPage page;
  bool keyboard_chosen;
  size_t mouse_row;
  KeyCode captured;
};

class OpenTest : public testing::TestWithParam<OpenCase> {};

// Each case opens record A with a macro list holding id 7, and Apply must be off right after Open.
// A wheel-down key opens with the mouse chosen on row 4. A text block falls back to the single-key
// page with nothing captured. A macro_only target opens on the macro page whatever is stored.
TEST_P(OpenTest, ShowsThePageOfTheRecord) {
  const OpenCase& c = GetParam();
  KeyEditorState state;
  state.Open({kRecordA, c.macro_only}, c.stored, {MacroWithId(7, 3)});
  EXPECT_EQ(state.Page(), c.page);
  EXPECT_EQ(state.KeyboardChosen(), c.keyboard_chosen);
  EXPECT_EQ(state.MouseRow(), c.mouse_row);
  EXPECT_EQ(state.CapturedKey(), c.captured);
  EXPECT_FALSE(state.ApplyEnabled());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, OpenTest, testing::Values(
    OpenCase{"default", {}, false, EditorPage::kSingleKey, true, 0, kNoKey},
    OpenCase{"key", Record(AssignmentType::kKey, kB), false, EditorPage::kSingleKey, true, 0, kB},
    OpenCase{"wheel", Record(AssignmentType::kKey, kKeyWheelDown), false, EditorPage::kSingleKey, false, 4,
             kKeyWheelDown},
    OpenCase{"media", Record(AssignmentType::kMedia, 3), false, EditorPage::kMedia, true, 0, kNoKey},
    OpenCase{"function", Record(AssignmentType::kFunction, 2), false, EditorPage::kFunction, true, 0, kNoKey},
    OpenCase{"macro", Record(AssignmentType::kPlayMacro, 7), false, EditorPage::kMacro, true, 0, kNoKey},
    OpenCase{"text_block", Record(AssignmentType::kTextBlock, 40), false, EditorPage::kSingleKey, true, 0,
             kNoKey},
    OpenCase{"macro_only", Record(AssignmentType::kKey, kB), true, EditorPage::kMacro, true, 0, kNoKey}),
    [](const testing::TestParamInfo<OpenCase>& p) { return std::string(p.param.name); });
// clang-format on

TEST(KeyEditorStateTest, PageSwitchesFollowTheType) {
  KeyEditorState state;
  state.Open({kRecordA, false}, {}, {});
  // For a default record the single-key page is already the page, so Apply stays off. Leaving for
  // media sets the type to media and enables Apply. Coming back sets the type to default again.
  state.SwitchPage(EditorPage::kSingleKey);  // type 0: no switch
  EXPECT_FALSE(state.ApplyEnabled());
  state.SwitchPage(EditorPage::kMedia);
  EXPECT_EQ(state.Page(), EditorPage::kMedia);
  EXPECT_EQ(state.Type(), AssignmentType::kMedia);
  EXPECT_TRUE(state.ApplyEnabled());
  state.SwitchPage(EditorPage::kSingleKey);
  EXPECT_EQ(state.Type(), AssignmentType::kDefault);
  EXPECT_EQ(state.Page(), EditorPage::kSingleKey);
}

// Visiting other pages without choosing anything changes nothing; a page
// left for another type, or a choice made on the way, does.
TEST(KeyEditorStateTest, PagesVisitedWithoutAChoiceChangeNothing) {
  // chose_on_the_way selects media row 4 while the media page is shown; apply_enabled is the state
  // expected after all visits.
  struct Case {
    const char* name;
    KeyAssignment stored;
    std::vector<EditorPage> visits;
    bool chose_on_the_way;
    bool apply_enabled;
  };
  using P = EditorPage;
  const std::vector<Case> cases = {
      {"default: media and back", {}, {P::kMedia, P::kSingleKey}, false, false},
      {"key: macro, function and back",
       Record(AssignmentType::kKey, kB),
       {P::kMacro, P::kFunction, P::kSingleKey},
       false,
       false},
      {"media: single key and back",
       Record(AssignmentType::kMedia, 3),
       {P::kFunction, P::kMedia},
       false,
       false},
      {"disabled: media and back",
       Record(AssignmentType::kDisabled, 0),
       {P::kMedia, P::kSingleKey},
       false,
       false},
      {"default: left for media", {}, {P::kMedia}, false, true},
      {"a choice on the way stays", {}, {P::kMedia, P::kSingleKey}, true, true},
  };
  const MacroList macros = {MacroWithId(5, 1)};
  for (const Case& c : cases) {
    KeyEditorState state;
    state.Open({kRecordA, false}, c.stored, macros);
    // The choice at Open is kept, so that after a round trip without a choice the type and value
    // can be compared with it.
    const std::optional<AssignmentChoice> opened = state.Choice(macros);
    for (EditorPage page : c.visits) {
      state.SwitchPage(page);
      if (c.chose_on_the_way && page == EditorPage::kMedia)
        state.SelectMediaRow(4);
    }
    // Apply stays off only when the visits end on the stored type's page and nothing was chosen.
    // Ending on media for a default record, or choosing a media row, turns it on.
    EXPECT_EQ(state.ApplyEnabled(), c.apply_enabled) << c.name;
    if (!c.apply_enabled) {
      EXPECT_EQ(state.Type(), c.stored.type) << c.name;
      const std::optional<AssignmentChoice> now = state.Choice(macros);
      ASSERT_EQ(now.has_value(), opened.has_value()) << c.name;
      if (now) {
        EXPECT_EQ(now->type, opened->type) << c.name;
        EXPECT_EQ(now->value, opened->value) << c.name;
      }
    }
  }
}

TEST(KeyEditorStateTest, ApplyTurnedOffTakesTheShownRecordAsStored) {
  KeyEditorState state;
  state.Open({kRecordA, false}, {}, {});
  state.SwitchPage(EditorPage::kMedia);
  ASSERT_TRUE(state.ApplyEnabled());
  // Turning Apply off makes the shown media record count as stored. A trip through function and
  // back to media therefore leaves Apply off.
  state.SetApplyEnabled(false);  // Apply stored the media choice
  EXPECT_FALSE(state.ApplyEnabled());
  state.SwitchPage(EditorPage::kFunction);
  state.SwitchPage(EditorPage::kMedia);
  EXPECT_FALSE(state.ApplyEnabled());
  EXPECT_EQ(state.Type(), AssignmentType::kMedia);
}

TEST(EditedKeyNameTest, KeysByTheirNamesGKeysByNumber) {
  // UNKNOWN_KEY gets a format string; any other name is wrapped in angle brackets. A result
  // starting with '<' shows the name came through the lookup.
  const TextLookup lookup = [](std::string_view key) {
    return key == "UNKNOWN_KEY" ? std::string("Key 0x%04X") : "<" + std::string(key) + ">";
  };
  // G keys are named by number (record 256 is G1, 264 is G9), with or without macro_only.
  EXPECT_EQ(EditedKeyName({256, false}, lookup), "G1");
  EXPECT_EQ(EditedKeyName({264, true}, lookup), "G9");
  const std::string a = EditedKeyName({*KeyCodeToRow(0x1E), false}, lookup);
  EXPECT_EQ(a.front(), '<') << a;
}

TEST(KeyEditorStateTest, ChoicesPerPage) {
  const MacroList macros = {MacroWithId(5, 1), MacroWithId(9, 4)};
  KeyEditorState state;
  state.Open({kRecordA, false}, Record(AssignmentType::kKey, kB), macros);
  EXPECT_EQ(state.Choice(macros)->value, kB);
  // Mouse row 2 gives kKeyMouseMiddle. A key captured while the mouse is chosen does not change
  // the choice, but switching back to the keyboard uses it.
  state.ChooseMouse();
  state.SelectMouseRow(2);
  EXPECT_EQ(state.Choice(macros)->value, kKeyMouseMiddle);
  state.Capture(kKeyLeftWin);  // captured, but the mouse row still counts
  EXPECT_EQ(state.Choice(macros)->value, kKeyMouseMiddle);
  state.ChooseKeyboard();
  EXPECT_EQ(state.Choice(macros)->value, kKeyLeftWin);
  // Clear gives a default choice and discards the captured key, so choosing the keyboard again
  // yields kNoKey.
  state.Clear();
  EXPECT_EQ(state.Choice(macros)->type, AssignmentType::kDefault);
  state.ChooseKeyboard();  // the cleared key is gone, not brought back
  EXPECT_EQ(state.Choice(macros)->value, kNoKey);

  // With macros {5, 9} the index starts at 0. Selecting index 1 loads that macro's 4 cycles, and
  // SetCycles(6) overrides them, giving id 9 with 6 cycles.
  state.SwitchPage(EditorPage::kMacro);
  EXPECT_EQ(state.MacroIndex(), 0u);
  state.SelectMacro(1);
  EXPECT_EQ(state.Cycles(), 4);
  state.SetCycles(6);
  const AssignmentChoice macro = *state.Choice(macros);
  EXPECT_EQ(macro.value, 9u);
  EXPECT_EQ(macro.cycles, 6);
}

TEST(KeyEditorStateTest, RecordsNoPageOffersAreKeptUnlessReplaced) {
  // Disabled, launch program, stop macro, text block and the value 12, which has no named
  // enumerator, open with no choice, so the stored record is kept; Clear replaces it with a
  // default choice.
  for (AssignmentType type :
       {AssignmentType::kDisabled, AssignmentType::kLaunchProgram, AssignmentType::kStopMacro,
        AssignmentType::kTextBlock, static_cast<AssignmentType>(12)}) {
    KeyEditorState state;
    state.Open({kRecordA, false}, Record(type, 40), {});
    EXPECT_FALSE(state.Choice({})) << static_cast<int>(type);
    state.Clear();
    ASSERT_TRUE(state.Choice({}));
    EXPECT_EQ(state.Choice({})->type, AssignmentType::kDefault);
  }
}

// Disable stores what `kelvoranctl assign KEY disabled` stores, for a key
// and for a G key, from whatever page and type the editor opened with.
TEST(KeyEditorStateTest, DisableGivesTheCommandLineRecord) {
  const MacroList macros = {MacroWithId(5, 1)};
  // Record A and G key record 258 are each opened with four different records. Disable must show
  // the single-key page, set Disabled and enable Apply, and give the same record that parsing
  // "disabled" gives.
  for (const uint16_t record : {kRecordA, uint16_t{258}}) {
    for (const KeyAssignment& opened :
         {Record(AssignmentType::kKey, kB), Record(AssignmentType::kPlayMacro, 5, 1),
          Record(AssignmentType::kMedia, 3), Record({}, 0)}) {
      KeyEditorState state;
      state.Open({record, false}, opened, macros);
      state.Disable();
      EXPECT_EQ(state.Page(), EditorPage::kSingleKey);
      EXPECT_TRUE(state.Disabled());
      EXPECT_TRUE(state.ApplyEnabled());
      const std::optional<AssignmentChoice> choice = state.Choice(macros);
      ASSERT_TRUE(choice);
      const AssignmentParse chosen = ChooseAssignment(*choice, record, macros);
      const AssignmentParse typed = ParseAssignmentAction("disabled", record, macros, {});
      ASSERT_TRUE(chosen.ok() && typed.ok());
      EXPECT_EQ(chosen.record, typed.record) << record;
      EXPECT_EQ(chosen.record.type, AssignmentType::kDisabled);
      // A captured key takes its place again.
      state.Capture(kB);
      // Capturing a key after Disable clears the disabled flag and makes the choice a key again.
      EXPECT_FALSE(state.Disabled());
      EXPECT_EQ(state.Choice(macros)->type, AssignmentType::kKey);
    }
  }
  // Opened disabled: kept as read until chosen again, Clear makes it default.
  KeyEditorState state;
  // Opened disabled with parameter 7, Disable changes nothing and gives no choice, so the read
  // record and its parameter stay. After Clear, Disable gives a new disabled choice.
  state.Open({kRecordA, false}, Record(AssignmentType::kDisabled, 0, 7), {});
  EXPECT_TRUE(state.Disabled());
  state.Disable();
  EXPECT_FALSE(state.Choice({}));
  state.Clear();
  EXPECT_FALSE(state.Disabled());
  state.Disable();
  ASSERT_TRUE(state.Choice({}));
  EXPECT_EQ(state.Choice({})->type, AssignmentType::kDisabled);
}

// ---- The records the choices give (shared with the command-line tool) ----

TEST(ChooseAssignmentTest, KeysGKeysAndMacros) {
  const MacroList macros = {MacroWithId(7, 3)};
  // Key B chosen for record A gives a plain key record; kA, the record's own key, and kNoKey both
  // give the default.
  EXPECT_EQ(ChooseAssignment({AssignmentType::kKey, kB, {}}, kRecordA, macros).record,
            Record(AssignmentType::kKey, kB));
  // Its own key, or none: the default.
  EXPECT_EQ(ChooseAssignment({AssignmentType::kKey, kA, {}}, kRecordA, macros).record,
            Record({}, 0));
  EXPECT_EQ(ChooseAssignment({AssignmentType::kKey, kNoKey, {}}, kRecordA, macros).record,
            Record({}, 0));
  // G key 3: its id stays, except that a macro carries the cycle count.
  EXPECT_EQ(ChooseAssignment({AssignmentType::kMedia, 2, {}}, 258, macros).record,
            Record(AssignmentType::kMedia, 2, 0x0303));
  // For G key record 258 a macro choice puts the cycle count 5 in the parameter and also reports
  // it as macro_cycles.
  const AssignmentParse macro = ChooseAssignment({AssignmentType::kPlayMacro, 7, 5}, 258, macros);
  EXPECT_EQ(macro.record, Record(AssignmentType::kPlayMacro, 7, 5));
  EXPECT_EQ(macro.macro_cycles, 5);
  // With an empty macro list, record 264 expects a default record with its parameter rather than
  // an error. A list without macro 8 gives kUnknownMacro.
  EXPECT_EQ(ChooseAssignment({AssignmentType::kPlayMacro, 7, {}}, 264, {}).record,
            Record({}, 0, 0x0309));
  EXPECT_EQ(ChooseAssignment({AssignmentType::kPlayMacro, 8, {}}, 258, macros).error,
            AssignmentError::kUnknownMacro);
  // Media value 18, function value 11 and the Mute key are each refused, each with its own error.
  EXPECT_EQ(ChooseAssignment({AssignmentType::kMedia, 18, {}}, kRecordA, macros).error,
            AssignmentError::kUnknownMedia);
  EXPECT_EQ(ChooseAssignment({AssignmentType::kFunction, 11, {}}, kRecordA, macros).error,
            AssignmentError::kBadFunction);
  EXPECT_EQ(ChooseAssignment({AssignmentType::kKey, kMute, {}}, kRecordA, macros).error,
            AssignmentError::kNotSendable);
}

}  // namespace
}  // namespace kelvoran::model
