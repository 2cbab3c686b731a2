// The interface language: the main window's menu, buttons and the translated
// windows put into the language chosen, the switch on the status bar, and the
// translation editor.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "app/About.h"
#include "app/keys.h"
#include "app/settingsfile.h"
#include "app/stacking.h"
#include "ntrip/uNTRIPSettings.h"
#include "planning/URunlines.h"
#include "planning/UShape.h"
#include "planning/USoundVelocity.h"
#include "runtime/Bathymetry.h"
#include "runtime/RealtimeData.h"
#include "runtime/UMsg.h"
#include "runtime/statuspanels.h"
#include "runtime/uCanvas.h"
#include "runtime/unavigation.h"
#include "runtime/unavigation_shared.h"
#include "settings/UGPS.h"
#include "settings/unavset.h"
#include "ui/QuarixTranslation.h"
#include "ui/UTranslationEditor.h"
#include "ui/uTheme.h"

using namespace navshared;

namespace {

std::string TranslateText(const QString& text) { return Translation->Translate(text.toStdString()); }

// Sets a caption to its translation; a caption that stays the same is not
// touched (setting a label's text would drop its picture).
template <class Set>
void Retext(const QString& caption, Set set) {
  const QString t = Q(TranslateText(caption));
  if (t != caption) set(t);
}

// A menu item's caption, without the key text that some items show after a tab.
void TranslateAction(QAction* a) {
  if (a->isSeparator()) {
    TranslateText("-");  // a separator's caption: logged when missing, never shown
    return;
  }
  const QString text = a->text();
  const int tab = text.indexOf('\t');
  const QString caption = tab < 0 ? text : text.left(tab);
  Retext(caption, [&](const QString& t) { a->setText(tab < 0 ? t : t + text.mid(tab)); });
}

// Buttons that Qt makes for its own controls (tool-bar and tab scrolling,
// menu-bar overflow, edit clear buttons) are no part of any window's design.
bool IsDesignedButton(const QAbstractButton* b) {
  if (b->objectName().startsWith("qt_")) return false;
  const QObject* p = b->parent();
  return !(qobject_cast<const QToolBar*>(p) || qobject_cast<const QTabBar*>(p) || qobject_cast<const QMenuBar*>(p) ||
           qobject_cast<const QLineEdit*>(p));
}

}  // namespace

void TranslateControl(QObject* Component) {
  if (!Translation || !Component) return;
  if (auto* a = qobject_cast<QAction*>(Component)) {
    if (qobject_cast<QMenu*>(a->parent())) TranslateAction(a);
    return;
  }
  auto* w = qobject_cast<QWidget*>(Component);
  if (!w) return;
  if (auto* l = qobject_cast<QLabel*>(w)) {
    Retext(l->text(), [&](const QString& t) { l->setText(t); });
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    const bool kind = qobject_cast<QPushButton*>(b) || qobject_cast<QCheckBox*>(b) ||
                      qobject_cast<QRadioButton*>(b) || qobject_cast<QToolButton*>(b);
    if (kind && IsDesignedButton(b)) Retext(b->text(), [&](const QString& t) { b->setText(t); });
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    Retext(g->title(), [&](const QString& t) { g->setTitle(t); });
  } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
    for (int i = 0; i < tabs->count(); ++i) Retext(tabs->tabText(i), [&](const QString& t) { tabs->setTabText(i, t); });
  } else if (qobject_cast<TQuarixStatusBar*>(w)) {
    return;  // its panels are no controls
  }
  for (QObject* child : w->children())
    if (child->isWidgetType()) TranslateControl(child);
}

void TranslateForm(QWidget* Control) {
  if (!Translation || !Control) return;
  Retext(Control->windowTitle(), [&](const QString& t) { Control->setWindowTitle(t); });
  for (QObject* child : Control->children())
    if (child->isWidgetType()) TranslateControl(child);
  for (QAction* a : Control->findChildren<QAction*>()) TranslateControl(a);
}

void TranslateMenuItem(QAction* Item) {
  if (!Translation || !Item) return;
  TranslateAction(Item);
  if (QMenu* sub = Item->menu())
    for (QAction* a : sub->actions()) TranslateMenuItem(a);
}

void TFNav::ApplyLanguage() {
  if (!Translation) return;
  auto tr = [](const char* key) { return Q(Translation->Translate(key)); };
  // 1. The main menu.
  for (QAction* item : MainMenu1->actions()) TranslateMenuItem(item);
  // 2. The survey button after its state.
  ShowStateCaption(Realtime, Realtime && Realtime->isChecked() ? "Stop" : "Realtime");
  // 3. Tool buttons get fixed keys, whatever their design caption.
  const std::pair<QToolButton*, const char*> fixed[] = {
      {bSelectTracks, "Select Tracks"}, {bDelSelected, "Delete Selected"}, {bFollowVessel, "Follow Vessel"},
      {ToolButton13, "Do Not Follow"},  {ConnectIcon, "Connect"},          {ToolButton11, "Clear Shapes"},
      {btEventAdd, "Add Event"},        {btEventReset, "Reset Event"},     {Zoomin, "Zoom In"},
      {Zoomout, "Zoom Out"},            {bOpen, "Open"},                   {bSave, "Save"},
      {tbRunline, "Runline"}};
  for (const auto& [button, key] : fixed)
    if (button) button->setText(tr(key));
  // 4. The translated windows.
  for (QWidget* w : std::initializer_list<QWidget*>{FNav, fRealtime, Navset, Offsets, FShape, fSVP, formAbout, FMsg,
                                                    FGPS, frmNTRIPSettings, fRunline1})
    if (w) TranslateForm(w);
  // 5. and 6. Titles of the echogram and theme windows and the theme window's buttons.
  if (fWaterfal) fWaterfal->setWindowTitle(tr("Acoustics Waterfall"));
  if (fTheme) {
    fTheme->setWindowTitle(tr("Theme Selection"));
    if (auto* b = fTheme->findChild<QAbstractButton*>("bSaveExit")) b->setText(tr("Save && Exit"));
    if (auto* b = fTheme->findChild<QAbstractButton*>("bCancel")) b->setText(tr("Cancel"));
  }
}

void TFNav::sStatusBarDblClick(QObject* Sender) {
  if (!Translation || !sStatusBar || sStatusBar->PanelCount() <= 4) return;
  const std::string language = Translation->CurrentLanguage == "en" ? "tr" : "en";
  Translation->SetLanguage(language);
  sStatusBar->SetPanelText(4, language == "tr" ? "TR" : "EN");
  ApplyLanguage();
  IniFile ini;
  ini.WriteString("SETTINGS", "Language", Translation->CurrentLanguage);
}

void TFNav::TranslationEditor1Click(QObject* Sender) {
  if (!fTranslationEditor) {
    fTranslationEditor = new TfTranslationEditor(nullptr);
    CloseOnEscape(fTranslationEditor);
  }
  ShowInFront(fTranslationEditor);
}
