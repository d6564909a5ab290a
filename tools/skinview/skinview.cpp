// SPDX-License-Identifier: GPL-3.0-or-later
// kelvoran-skinview: shows one skinned window of a skin folder.
//
//   kelvoran-skinview LAYOUT_FILE [--page key|macro|media|function]
//                     [--state normal|over|down|disable] [--demo] [--lit]
//                     [--check] [--grab OUT.png] [--editor]
//
// The window kind follows the layout file's name (Main.ini, Composite.ini,
// Profile.ini, UpdateDlg.ini). Image buttons get their faces as the program
// gives them; labels, lists, sliders and pictures get stand-ins with sample
// texts. --check lists every key the window reads that the layout leaves at
// its default place; --grab saves the window (outside the outline
// transparent) instead of showing it. --editor shows the real key editor
// (Composite.ini only) on --page key or media, with the language file beside
// the skin folder and a sample assignment.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTreeWidget>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/key_buttons.h"
#include "model/key_legends.h"
#include "model/key_table.h"
#include "ui/editors/key_editor_dialog.h"
#include "ui/main/key_legend_paint.h"
#include "ui/skin/colour_picker_button.h"
#include "ui/skin/colour_swatch.h"
#include "ui/skin/picture_slider.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_placement.h"
#include "ui/skin/skinned_dialog.h"

namespace kelvoran::skinview {
namespace {

namespace catalog = ui::skin_catalog;
using ui::SkinButton;

// Window kind, chosen from the layout file's name; kOther gets only outlined boxes for its
// BUTTONINFO keys.
enum class Kind { kMain, kComposite, kProfile, kUpdate, kOther };

// Choices taken from the command line. An empty state means each button keeps a separate face per
// state.
struct Options {
  QString page = QStringLiteral("key");
  QString state;
  bool demo = false;
  bool lit = false;
};

// Only the file name counts, compared without regard to case, so a name that differs from a
// catalog name only in case still selects that kind.
Kind KindOf(const std::filesystem::path& layout) {
  std::string name = layout.filename().string();
  if (text::EqualsIgnoreCase(name, catalog::kMainLayout))
    return Kind::kMain;
  if (text::EqualsIgnoreCase(name, catalog::kCompositeLayout))
    return Kind::kComposite;
  if (text::EqualsIgnoreCase(name, catalog::kProfileLayout))
    return Kind::kProfile;
  if (text::EqualsIgnoreCase(name, catalog::kUpdateLayout))
    return Kind::kUpdate;
  return Kind::kOther;
}

// Maps a --state word to an index into a set of state pictures: normal and any unknown word give
// 0, over gives 1, down 2 and disable 3.
int StateIndex(const QString& state) {
  if (state == QLatin1String("over"))
    return 1;
  if (state == QLatin1String("down"))
    return 2;
  if (state == QLatin1String("disable"))
    return 3;
  return 0;
}

// Captions the program draws on buttons whose pictures carry none.
const std::map<std::string, QString>& SampleCaptions(Kind kind) {
  // The maps are static, so the returned reference stays valid; AddButton looks each key up here.
  static const std::map<std::string, QString> kMain = {
      {"FUNC_PROFILE1", "Profile 1"}, {"FUNC_PROFILE2", "Profile 2"},
      {"FUNC_PROFILE3", "Profile 3"}, {"FUNC_DEFAULT", "Defaults"},
      {"FUNC_SWITCH", "Key colours"}, {"FUNC_PROFILES", "Default profile"},
      {"FUNC_MACRO", "Macros"},       {"CONTROL2_APPLY", "Apply"},
      {"CONTROL_OK", "OK"},           {"CONTROL_CANCEL", "Cancel"}};
  static const std::map<std::string, QString> kComposite = {{"CONTROL_KEY", "Single key"},
                                                            {"CONTROL_MACRO", "Macro"},
                                                            {"CONTROL_MEDIA", "Multimedia"},
                                                            {"CONTROL_FUNCTION", "Function key"},
                                                            {"CONTROL_OK", "OK"},
                                                            {"CONTROL_CANCEL", "Cancel"},
                                                            {"FUNC_MACRO_RECORD", "Record"},
                                                            {"FUNC_MACRO_DELETE2", "Delete"},
                                                            {"FUNC_MACRO_CLEAR", "Clear"},
                                                            {"FUNC_MACRO_UP_TOP", "Top"},
                                                            {"FUNC_MACRO_UP", "Up"},
                                                            {"FUNC_MACRO_DOWN", "Down"},
                                                            {"FUNC_MACRO_DOWN_BOTTOM", "Bottom"}};
  // Empty map for the other kinds, so callers can search without checking the kind first.
  static const std::map<std::string, QString> kNone;
  if (kind == Kind::kMain)
    return kMain;
  if (kind == Kind::kComposite)
    return kComposite;
  return kNone;
}

class SkinPreview : public ui::SkinnedDialog {
 public:
  // The kind is fixed once from the layout's name; the options are moved in.
  SkinPreview(const std::filesystem::path& layout, Options options)
      : SkinnedDialog(layout), kind_(KindOf(layout)), options_(std::move(options)) {
    setWindowTitle(QStringLiteral("Skin preview: %1").arg(QString::fromStdString(layout.string())));
  }

  // Keys the window reads that the layout leaves at the default place.
  std::vector<std::string> MissingKeys() const {
    // A key is missing when the layout reports its rectangle at the default position; main calls
    // this only after PrepareToOpen has succeeded.
    std::vector<std::string> missing;
    for (const std::string& key : ExpectedKeys()) {
      if (Layout().ButtonRect(key).AtDefaultPosition())
        missing.push_back(key);
    }
    return missing;
  }

 protected:
  // The base setup runs first, and on failure nothing is built. Every direct child widget is then
  // deleted, so each opening starts from an empty window before the builder for the kind runs.
  bool SetUpForOpening() override {
    if (!SkinnedDialog::SetUpForOpening())
      return false;
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    switch (kind_) {
      case Kind::kMain:
        BuildMain();
        break;
      case Kind::kComposite:
        BuildComposite();
        break;
      case Kind::kProfile:
        BuildButtons(catalog::kProfileStatePictures, catalog::kProfileButtons,
                     catalog::kProfileButtonFaces);
        BuildProfileList();
        break;
      case Kind::kUpdate:
        BuildButtons(catalog::kUpdateStatePictures, catalog::kUpdateButtons,
                     catalog::kUpdateButtonFaces);
        BuildUpdateControls();
        break;
      case Kind::kOther:
        BuildOutlines();
        break;
    }
    return true;
  }

 private:
  // Keys per kind, gathered from the catalog. kOther expects none, so MissingKeys is always empty
  // for an unknown window.
  std::vector<std::string> ExpectedKeys() const {
    std::vector<std::string> keys;
    auto add = [&](const auto& range) {
      for (const auto& key : range)
        keys.emplace_back(key);
    };
    switch (kind_) {
      case Kind::kMain:
        keys = catalog::MainImageButtonKeys();
        add(catalog::kMainPlacedControls);
        add(catalog::kMainMovedControls);
        add(catalog::kArrowButtonKeys);
        break;
      case Kind::kComposite:
        add(catalog::kCompositeKeySetButtons);
        add(catalog::kCompositeMacroSetButtons);
        add(catalog::kCompositePlacedControls);
        break;
      case Kind::kProfile:
        add(catalog::kProfileButtons);
        add(catalog::kProfilePlacedControls);
        break;
      case Kind::kUpdate:
        add(catalog::kUpdateButtons);
        add(catalog::kUpdatePlacedControls);
        break;
      case Kind::kOther:
        break;
    }
    return keys;
  }

  // One surface per state picture name, in the names' order; Faces indexes into that order.
  template <typename Names>
  std::vector<QImage> LoadSurfaces(const Names& names) {
    std::vector<QImage> surfaces;
    for (const auto& name : names)
      surfaces.push_back(LoadWindowStateSurface(name));
    return surfaces;
  }

  // Takes up to four surfaces starting at first; with eight surfaces and first set to 4, the set
  // is surfaces 4 to 7. With --state, the chosen index wraps by the set's size, so disable (3)
  // with a two-picture set gives picture 1. That one picture then fills all five face slots.
  // Otherwise FacesFrom arranges the set according to order.
  ui::ButtonFaces Faces(const std::vector<QImage>& surfaces, const catalog::FaceOrder& order,
                        size_t first = 0) const {
    std::span<const QImage> set(surfaces.data() + first,
                                std::min<size_t>(4, surfaces.size() - first));
    if (!options_.state.isEmpty()) {
      QImage forced = set[static_cast<size_t>(StateIndex(options_.state)) % set.size()];
      return ui::ButtonFaces{forced, forced, forced, forced, forced};
    }
    return ui::FacesFrom(set, order);
  }

  // Places the button at its layout rectangle with its faces and records it under key; a later
  // button with the same key replaces the pointer. Keys with a sample caption get white 10-point
  // text whose fourth colour is grey. Every button's tooltip is its own key.
  SkinButton* AddButton(std::string_view key, const ui::ButtonFaces& faces) {
    auto* button = new SkinButton(this);
    ui::PlaceImageButton(Layout(), key, *button, faces);
    buttons_[std::string(key)] = button;
    const auto& captions = SampleCaptions(kind_);
    if (auto it = captions.find(std::string(key)); it != captions.end()) {
      button->setText(it->second);
      ui::ButtonTextStyle style;
      style.draw_text = true;
      style.points = 10;
      style.face_name = QStringLiteral("Arial Unicode MS");
      style.colors = {Qt::white, Qt::white, Qt::white, QColor(0x70, 0x74, 0x7c), Qt::white};
      button->SetTextStyle(style);
    }
    button->SetTooltip(QString::fromUtf8(key.data(), static_cast<int>(key.size())), true);
    return button;
  }

  // One button per key, all sharing the same surfaces and face order. OK accepts the dialog, and
  // Cancel or CONTROL_CUPButton rejects it, so the preview can be closed from its own buttons.
  template <typename Pictures, typename Keys>
  void BuildButtons(const Pictures& pictures, const Keys& keys, const catalog::FaceOrder& order) {
    std::vector<QImage> surfaces = LoadSurfaces(pictures);
    for (const auto& key : keys) {
      SkinButton* button = AddButton(key, Faces(surfaces, order));
      if (key == "CONTROL_OK")
        connect(button, &QAbstractButton::clicked, this, &QDialog::accept);
      if (key == "CONTROL_CANCEL" || key == "CONTROL_CUPButton") {
        connect(button, &QAbstractButton::clicked, this, &QDialog::reject);
      }
    }
  }

  // Puts any widget at its layout rectangle and sets its visibility; hidden widgets still get
  // their place.
  QWidget* Place(std::string_view key, QWidget* widget, bool shown = true) {
    ui::PlaceControl(Layout(), key, *widget);
    widget->setVisible(shown);
    return widget;
  }

  // Sample text shown as a colour swatch, left-aligned and vertically centred, at a fixed 12-pixel
  // font.
  ui::ColourSwatch* Label(std::string_view key, const QString& text, bool shown = true) {
    auto* label = new ui::ColourSwatch(this);
    label->setText(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    Place(key, label, shown);
    return label;
  }

  // When the layout gives no path for the bitmap, the label gets an empty image instead of
  // failing.
  QLabel* Picture(std::string_view key, const std::string& bitmap, bool shown = true) {
    auto* picture = new QLabel(this);
    std::optional<std::filesystem::path> path = Layout().PicturePath(bitmap);
    picture->setPixmap(QPixmap::fromImage(path ? ui::LoadSkinPicture(*path) : QImage()));
    Place(key, picture, shown);
    return picture;
  }

  // The first kKeyLayoutCodes.size() + 10 keys of MainImageButtonKeys become key caps with the key
  // faces. The grouped buttons follow with their own group's faces. Only after both loops can
  // buttons_.at find the keys wired or disabled below; at throws for a key that was never added.
  void BuildMain() {
    std::vector<QImage> surfaces = LoadSurfaces(catalog::kMainStatePictures);
    QImage arrows = LoadWindowStateSurface(catalog::kArrowPicture);
    std::vector<std::string> keys = catalog::MainImageButtonKeys();
    size_t key_buttons = catalog::kKeyLayoutCodes.size() + 10;
    for (size_t i = 0; i < key_buttons; ++i)
      AddButton(keys[i], Faces(surfaces, catalog::kKeyFaces));
    for (const catalog::ButtonGroup& group : catalog::kMainButtonGroups) {
      for (std::string_view key : group.keys)
        AddButton(key, Faces(surfaces, group.faces));
    }
    // These buttons are disabled in the preview.
    for (std::string_view key :
         {"TALVIC_VER", "FLIP_0", "LOCK_CAPS", "LOCK_NUM", "LOCK_SCROLL", "LOCK_AB"}) {
      buttons_.at(std::string(key))->setEnabled(false);
    }
    // The arrows take their faces from the arrow picture, at the source rectangle named by the
    // second key, not from the state pictures.
    auto* left = new SkinButton(this);
    ui::PlaceSourcedButton(Layout(), "LEFT_ARROW", "UP_ARROW_LEFT1", *left, arrows);
    auto* right = new SkinButton(this);
    ui::PlaceSourcedButton(Layout(), "RIGHT_ARROW", "UP_ARROW_RIGHT1", *right, arrows);
    connect(buttons_.at("CONTROL_OK"), &QAbstractButton::clicked, this, &QDialog::accept);
    connect(buttons_.at("CONTROL_CANCEL"), &QAbstractButton::clicked, this, &QDialog::reject);
    connect(buttons_.at("CONTROL_CLOSE"), &QAbstractButton::clicked, this, &QDialog::reject);
    connect(buttons_.at("CONTROL_MINIMIZE"), &QAbstractButton::clicked, this,
            &QWidget::showMinimized);
    // Legends and the lighting panel come after every button is placed. The demo and lit states go
    // last, and ShowLitKeys gets the same count and key list as the caps loop above.
    DrawUsLegends();
    BuildLightingPanel();
    if (options_.demo)
      ShowDemoState();
    if (options_.lit)
      ShowLitKeys(key_buttons, keys);
  }

  // A skin may leave the caps that follow the keyboard layout blank for the
  // program to draw; the viewer draws the US legends there.
  void DrawUsLegends() {
    // Runs only when the layout's SCREEN value LayoutLegends is exactly "1". Each ordinary key
    // that has a US legend and a placed button gets a draw callback that paints the legend over
    // the face it last showed; keys lacking either are skipped.
    if (Layout().ScreenValue("LayoutLegends") != "1")
      return;
    const model::KeyLegends us = model::KeyLegends::UsEnglish();
    for (const model::KeyButton& key : model::OrdinaryKeyButtons()) {
      const std::optional<model::KeyLegend> legend = us.LegendOf(key.key_code);
      const auto found = buttons_.find(catalog::KeyButtonKey(model::LayoutCode(key.key_code)));
      if (!legend || found == buttons_.end())
        continue;
      found->second->SetDrawCallback(
          [legend = *legend](SkinButton& drawn, QPainter& painter, bool) {
            ui::PaintKeyLegend(painter, drawn.rect(), drawn.LastFace(), legend);
          });
    }
  }

  void BuildLightingPanel() {
    Picture("CONTROL_DengStaPic", "dengdown.bmp");
    Label("CONTROL_DengStatic", QStringLiteral("Lighting"));
    auto* effects = new QComboBox(this);
    effects->addItems(
        {QStringLiteral("Wave"), QStringLiteral("Breathing"), QStringLiteral("Ripple")});
    Place("CONTROL_XGcombox", effects);
    Label("CONTROL_LightStatic", QStringLiteral("Brightness"));
    Label("CONTROL_SpeedStatic", QStringLiteral("Speed"));
    // Each slider has positions 0 to 4 with one face picture per position. The light slider uses
    // slider bitmaps 0 to 4 and starts at 3; the speed slider uses bitmaps 5 to 9 and starts at 2.
    // A bitmap without a path becomes an empty image.
    for (auto [key, first, position] :
         {std::tuple{"CONTROL_LightSlider", 0, 3}, std::tuple{"CONTROL_SpeedSlider", 5, 2}}) {
      auto* slider = new ui::PictureSlider(this);
      Place(key, slider);
      slider->SetRange(0, 4);
      slider->SetPosition(position);
      std::vector<QImage> faces;
      for (int p = 0; p <= 4; ++p) {
        std::optional<std::filesystem::path> path =
            Layout().PicturePath(catalog::SliderBitmap(first + p));
        faces.push_back(path ? ui::LoadSkinPicture(*path) : QImage());
      }
      // The starting face is set by hand, since the connection reacts only to later changes; the
      // lambda holds its own copy of faces.
      slider->SetFaceBitmap(faces[static_cast<size_t>(position)]);
      connect(slider, &ui::PictureSlider::valueChanged, slider,
              [slider, faces](int p) { slider->SetFaceBitmap(faces[static_cast<size_t>(p)]); });
    }
    Label("CONTROL_BLFXStatic", QStringLiteral("Direction"));
    Picture("CONTROL_BLFXLStaPic", "leftup.bmp");
    Picture("CONTROL_BLFXRStaPic", "rightdown.bmp");
    Label("CONTROL_HXysStatic", QStringLiteral("Colour"));
    auto* colour = new ui::ColourPickerButton(this);
    colour->SetColor(QColor(0x33, 0xc3, 0xff));
    Place("CONTROL_HXysButton", colour);
    Label("CONTROL_HXsjsStatic", QStringLiteral("Multicolour"));
    Picture("CONTROL_HXsjsStaPic", "sjsdown.bmp");
    Label("CONTROL_UsbStatic", QStringLiteral("Report rate"));
    Label("CONTROL_RGBStatic", QStringLiteral("RGB"));
    // The RGB fields show 51, 195, 255, the same colour the picker above was given as 0x33, 0xc3,
    // 0xff.
    for (auto [key, value] :
         {std::pair{"COLOR_R", "51"}, std::pair{"COLOR_G", "195"}, std::pair{"COLOR_B", "255"}}) {
      auto* field = new QLineEdit(QString::fromLatin1(value), this);
      field->setAlignment(Qt::AlignCenter);
      Place(key, field);
    }
    // The busy indicator is placed but starts hidden.
    Picture("CONTROL_JDTStatic", catalog::BusyFrameBitmap(1), false);
  }

  // Marks a fixed set of buttons active; at throws if any of these keys was not added as a button.
  void ShowDemoState() {
    for (std::string_view key : {"FUNC_PROFILE1", "FUNC_REPORT1", "KEY_011", "KEY_01E", "KEY_01F",
                                 "KEY_020", "FUNC_G1", "FUNC_G2"}) {
      buttons_.at(std::string(key))->SetActive(true);
    }
  }

  // Every key framed in its own colour, as the per-key lighting shows them.
  void ShowLitKeys(size_t count, const std::vector<std::string>& keys) {
    // The hue spreads across the window. x is scaled to 0..300 over the width, y/6 is added and
    // the sum wraps at 360. A button at x 400 in an 800-pixel-wide window with y 60 gets 150 + 10
    // = 160. max(1, width()) keeps the division defined while the width is still 0.
    for (size_t i = 0; i < count; ++i) {
      SkinButton* button = buttons_.at(keys[i]);
      int hue = (button->x() * 300 / std::max(1, width()) + button->y() / 6) % 360;
      button->grab();  // the face the frame is drawn over
      button->SetFrame(QColor::fromHsv(hue, 230, 255), true);
    }
  }

  // The page option picks which picture set the mask button shows; an unknown page word leaves the
  // key set. The key-set buttons always use the key set, and the macro buttons use the macro set.
  void BuildComposite() {
    std::vector<QImage> surfaces = LoadSurfaces(catalog::kCompositeStatePictures);
    size_t page_set = catalog::kCompositeKeySet;
    if (options_.page == QLatin1String("macro"))
      page_set = catalog::kCompositeMacroSet;
    if (options_.page == QLatin1String("media"))
      page_set = catalog::kCompositeMediaSet;
    if (options_.page == QLatin1String("function"))
      page_set = catalog::kCompositeFunctionSet;
    for (std::string_view key : catalog::kCompositeKeySetButtons) {
      AddButton(key, Faces(surfaces, catalog::kCompositeButtonFaces, catalog::kCompositeKeySet));
    }
    // The mask and title are disabled so they stay as plain art; CONTROL_TITLE has to be one of
    // the key-set buttons for at() to find it.
    AddButton("CONTROL_MASK", Faces(surfaces, catalog::kCompositeMaskFaces, page_set));
    buttons_.at("CONTROL_MASK")->setEnabled(false);
    buttons_.at("CONTROL_TITLE")->setEnabled(false);
    std::map<QString, std::string> page_buttons = {{"key", "CONTROL_KEY"},
                                                   {"macro", "CONTROL_MACRO"},
                                                   {"media", "CONTROL_MEDIA"},
                                                   {"function", "CONTROL_FUNCTION"}};
    // The chosen page's tab button is held down; the find skips page words that have no tab.
    if (auto it = page_buttons.find(options_.page); it != page_buttons.end()) {
      buttons_.at(it->second)->setDown(true);
    }
    bool macro = options_.page == QLatin1String("macro");
    for (std::string_view key : catalog::kCompositeMacroSetButtons) {
      AddButton(key, Faces(surfaces, catalog::kCompositeButtonFaces, catalog::kCompositeMacroSet))
          ->setVisible(macro);
    }
    Label("KEY_SETTING", QStringLiteral("Choose what this key does"));
    // Every page's controls are created and placed, and the shown flag hides those that belong to
    // other pages.
    bool key_page = options_.page == QLatin1String("key");
    Label("TISHI_SINGLE_STATIC",
          QStringLiteral("Press the key this key should send, or pick a mouse action."), key_page)
        ->setWordWrap(true);
    Place("FUNC_KEY_RADIO_KB", new QCheckBox(this), key_page);
    Label("FUNC_KEY_RADIO_KB_STATIC", QStringLiteral("Keyboard"), key_page);
    Place("FUNC_KEY_INPUT", new QLineEdit(QStringLiteral("Left Ctrl"), this), key_page);
    Place("FUNC_KEY_RADIO_MOU", new QCheckBox(this), key_page);
    Label("FUNC_KEY_RADIO_MOU_STATIC", QStringLiteral("Mouse"), key_page);
    bool media = options_.page == QLatin1String("media");
    Label("MEDIA_SETTING_TISHI", QStringLiteral("Choose a media control"), media);
    auto* media_list = new QListWidget(this);
    media_list->addItems(
        {"Play/Pause", "Stop", "Previous track", "Next track", "Volume up", "Volume down", "Mute"});
    Place("FUNC_MEDIA_SELECT", media_list, media);
    bool function = options_.page == QLatin1String("function");
    Label("FUNCTION_KEY_SETTING_TISHI", QStringLiteral("Choose a keyboard function"), function);
    auto* function_list = new QListWidget(this);
    function_list->addItems({"Function 1", "Function 2", "Function 3"});
    Place("FUNC_FUNCTION_SELECT", function_list, function);
    Label("MARCO_NAME_SETTING", QStringLiteral("Macros"), macro);
    auto* macros = new QListWidget(this);
    macros->addItems({"Build and run", "Greeting"});
    Place("FUNC_MACRO_LIST", macros, macro);
    auto* actions = new QListWidget(this);
    actions->addItems({"Ctrl down", "B down", "B up", "Ctrl up", "Delay 50 ms"});
    Place("FUNC_MACRO_LIST2", actions, macro);
    Label("FUNC_MACRO_CYCLES_PROMPT", QStringLiteral("Repeat"), macro);
    Place("FUNC_MACRO_CYCLES", new QLineEdit(QStringLiteral("1"), this), macro);
    Place("FUNC_MACRO_RECORD_DELAY", new QCheckBox(this), macro);
    Label("FUNC_MACRO_RECORD_DELAY2", QStringLiteral("Record delays"), macro);
    // OK and Cancel must be among the key-set buttons added above, or at() throws.
    connect(buttons_.at("CONTROL_OK"), &QAbstractButton::clicked, this, &QDialog::accept);
    connect(buttons_.at("CONTROL_CANCEL"), &QAbstractButton::clicked, this, &QDialog::reject);
  }

  // Three identical sample rows with only the first checked; the first two columns are sized to 60
  // and 120 pixels.
  void BuildProfileList() {
    auto* list = new QTreeWidget(this);
    list->setColumnCount(3);
    list->setHeaderLabels(
        {QStringLiteral("Active"), QStringLiteral("Name"), QStringLiteral("Folder")});
    list->setRootIsDecorated(false);
    for (int row = 0; row < 3; ++row) {
      auto* item = new QTreeWidgetItem(
          list, {QString(), QStringLiteral("$Profile0"), QStringLiteral("~/.local/share/")});
      item->setCheckState(0, row == 0 ? Qt::Checked : Qt::Unchecked);
    }
    list->header()->resizeSection(0, 60);
    list->header()->resizeSection(1, 120);
    Place("PROGRAM_LIST", list);
  }

  void BuildUpdateControls() {
    Label("CONTROL_UPStatic", QStringLiteral("~/Downloads/updater"));
    // The combo box gets its place but stays hidden.
    Place("CONTROL_UPCombox", new QComboBox(this), false);
  }

  // An unknown window: every "BUTTONINFO" key as an outlined box.
  void BuildOutlines() {
    // Each entry of the layout's BUTTONINFO section becomes a dashed label showing its key, placed
    // by that key.
    for (const text::IniFile::Entry& entry : LayoutEntries()) {
      auto* box = new QLabel(QString::fromStdString(entry.key), this);
      box->setStyleSheet(
          QStringLiteral("QLabel { border: 1px dashed #33c3ff; color: #33c3ff; font-size: 9px; }"));
      Place(entry.key, box);
    }
  }

  // Reads the layout file again on its own. A file that fails to load gives no entries, and the
  // section name is matched without regard to case.
  std::vector<text::IniFile::Entry> LayoutEntries() const {
    std::vector<text::IniFile::Entry> entries;
    if (auto ini = text::IniFile::Load(LayoutFile())) {
      for (const auto& entry : ini->Entries()) {
        if (text::EqualsIgnoreCase(entry.section, "BUTTONINFO"))
          entries.push_back(entry);
      }
    }
    return entries;
  }

  Kind kind_;
  Options options_;
  // Image buttons by key. The dialog owns them as children, and the map only points at them.
  std::map<std::string, SkinButton*> buttons_;
};

// The key editor's store stand-in: one sample record, nothing stored.
class SampleStore final : public ui::KeyEditorStore {
 public:
  // Every key of every profile reads the same sample. Stores and macro edits are dropped, no macro
  // is in use and the capacity is zero.
  explicit SampleStore(model::KeyAssignment sample) : sample_(sample) {}
  int CurrentProfile() override { return 0; }
  model::KeyAssignment Assignment(int, uint16_t) override { return sample_; }
  model::MacroList Macros() override { return {}; }
  void Store(int, uint16_t, const model::AssignmentParse&) override {}
  bool MacroInUse(uint16_t) override { return false; }
  void EditMacros(const std::function<void(model::StoreData&)>&) override {}
  size_t MacroCapacity() override { return 0; }

 private:
  model::KeyAssignment sample_;
};

// Messages go nowhere, and every yes/no question is answered no.
class SilentPrompter final : public model::Prompter {
 public:
  void Inform(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return false; }
};

// Section "TEXT" of the language file beside the skin folder.
model::TextLookup LanguageBeside(const std::filesystem::path& layout) {
  // The map is shared with the returned lookup, so it outlives this call; std::less<> lets find
  // take a string_view. The file is two folders up from the layout: /skins/default/Composite.ini
  // reads /skins/Lang0409.ini. A missing file or key gives kMissingText.
  auto texts = std::make_shared<std::map<std::string, std::string, std::less<>>>();
  if (auto ini = text::IniFile::Load(layout.parent_path().parent_path() / "Lang0409.ini")) {
    for (const auto& entry : ini->Entries()) {
      if (text::EqualsIgnoreCase(entry.section, "TEXT"))
        (*texts)[entry.key] = entry.value;
    }
  }
  return [texts](std::string_view key) {
    auto found = texts->find(key);
    return found == texts->end() ? std::string(model::kMissingText) : found->second;
  };
}

// Renders into a transparent ARGB image clipped to the window mask, or to the whole rectangle when
// the mask is empty, so pixels outside the outline stay transparent. QImage::save picks the format
// from the file name, and a failed save returns 1.
int Grab(ui::SkinnedDialog& preview, const QString& file) {
  QImage shot(preview.size(), QImage::Format_ARGB32_Premultiplied);
  shot.fill(Qt::transparent);
  {
    QPainter painter(&shot);
    painter.setClipRegion(preview.mask().isEmpty() ? QRegion(preview.rect()) : preview.mask());
    preview.render(&painter, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  if (!shot.save(file)) {
    std::fprintf(stderr, "skinview: cannot write %s\n", qPrintable(file));
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace kelvoran::skinview

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Shows a skinned window from its layout file."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("layout"),
                               QStringLiteral("Main.ini, Composite.ini, ..."));
  QCommandLineOption page({QStringLiteral("page")}, QStringLiteral("Key editor page."),
                          QStringLiteral("page"), QStringLiteral("key"));
  QCommandLineOption state({QStringLiteral("state")},
                           QStringLiteral("Show every button in one state."),
                           QStringLiteral("state"));
  QCommandLineOption demo({QStringLiteral("demo")}, QStringLiteral("Mark a few buttons active."));
  QCommandLineOption lit({QStringLiteral("lit")}, QStringLiteral("Show per-key colours."));
  QCommandLineOption check({QStringLiteral("check")},
                           QStringLiteral("List keys left at the default place."));
  QCommandLineOption grab({QStringLiteral("grab")},
                          QStringLiteral("Save the window as a PNG picture."),
                          QStringLiteral("file"));
  QCommandLineOption editor({QStringLiteral("editor")},
                            QStringLiteral("Show the real key editor (Composite.ini)."));
  parser.addOptions({page, state, demo, lit, check, grab, editor});
  parser.process(app);
  // showHelp exits with code 2 unless exactly one layout path is given.
  if (parser.positionalArguments().size() != 1)
    parser.showHelp(2);

  kelvoran::skinview::Options options;
  options.page = parser.value(page);
  options.state = parser.value(state);
  options.demo = parser.isSet(demo);
  options.lit = parser.isSet(lit);
  std::filesystem::path layout = parser.positionalArguments().front().toStdString();
  // Editor mode uses a sample assignment: media value 3 on the media page, left Ctrl on any other
  // page. The dialog is opened for a fixed key with no second argument, and exits 1 if it cannot
  // open.
  if (parser.isSet(editor)) {
    namespace sv = kelvoran::skinview;
    kelvoran::model::KeyAssignment sample;
    sample.type = options.page == QLatin1String("media") ? kelvoran::model::AssignmentType::kMedia
                                                         : kelvoran::model::AssignmentType::kKey;
    sample.value = options.page == QLatin1String("media") ? 3 : kelvoran::model::kKeyLeftCtrl;
    sv::SampleStore store(sample);
    sv::SilentPrompter prompter;
    kelvoran::ui::KeyEditorParts parts;
    parts.layout_file = layout;
    parts.text = sv::LanguageBeside(layout);
    kelvoran::ui::KeyEditorDialog dialog(parts, store, prompter);
    if (!dialog.OpenFor({0x1E, false}, std::nullopt))
      return 1;
    if (parser.isSet(grab))
      return sv::Grab(dialog, parser.value(grab));
    return app.exec();
  }
  kelvoran::skinview::SkinPreview preview(layout, options);
  // The policy prints which picture could not be applied; every failure other than kMask is
  // reported as the background picture.
  preview.SetFailurePolicy([](kelvoran::ui::SkinFailure failure) {
    std::fprintf(
        stderr, "skinview: the skin cannot be applied (%s)\n",
        failure == kelvoran::ui::SkinFailure::kMask ? "mask picture" : "background picture");
  });
  // PrepareToOpen must succeed before --check, --grab or showing the window; otherwise the exit
  // code is 1.
  if (!preview.PrepareToOpen())
    return 1;
  // --check prints each missing key and exits 1 when there is any. It is tested before --grab, so
  // it takes precedence.
  if (parser.isSet(check)) {
    std::vector<std::string> missing = preview.MissingKeys();
    for (const std::string& key : missing)
      std::printf("left at the default place: %s\n", key.c_str());
    return missing.empty() ? 0 : 1;
  }
  // --grab saves the picture and exits without ever showing the window.
  if (parser.isSet(grab))
    return kelvoran::skinview::Grab(preview, parser.value(grab));
  preview.show();
  return app.exec();
}
