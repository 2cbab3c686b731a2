// Windows in the current language, the status-bar language switch and the
// translation editor.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "app/helpers.h"
#include "app/settingsfile.h"
#include "app/textfile.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "runtime/statuspanels.h"
#include "tests/runtime/formsfixture.h"
#include "ui/QuarixTranslation.h"
#include "ui/UTranslationEditor.h"
#include "ui/translationjson.h"

namespace {

// Each key is an English caption exactly as a control shows it, so "Save && Exit" keeps its
// doubled ampersand; the keys cover the SampleWindow captions and some main-window captions used
// by the language-switch tests.
const char* const kTurkish =
    "{\"Cancel\": \"\xC4\xB0ptal\", \"Close\": \"Kapat\", \"Edit Language:\": \"Dil:\", \"File\": \"Dosya\","
    " \"Follow Vessel\": \"Tekneyi \xC4\xB0zle\", \"Group\": \"Grup\", \"Label\": \"Etiket\", \"Open\": \"A\xC3\xA7\","
    " \"Open...\": \"A\xC3\xA7...\", \"Page\": \"Sayfa\", \"Realtime\": \"Canl\xC4\xB1\", \"Reload\": \"Yenile\","
    " \"Save\": \"Kaydet\", \"Window\": \"Pencere\", \"Zoom In\": \"Yak\xC4\xB1nla\","
    " \"Acoustics Waterfall\": \"Akustik\", \"Theme Selection\": \"Tema\", \"Save && Exit\": \"Kaydet && \xC3\x87\xC4\xB1k\"}";

// Creates the Languages folder under the program folder before the atomic write; ASSERT_TRUE in a
// void helper only leaves the helper, so a failed write is recorded as fatal while the calling
// test carries on.
void WriteLanguage(const std::string& code, const std::string& bytes) {
  const std::string folder = platform::ProgramFolder() + "Languages/";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(WriteFileAtomically(folder + code + ".json", bytes));
}

// The result of the read is not checked, so callers compare the returned string with the exact
// bytes they expect.
std::string LanguageFile(const std::string& code) {
  std::string s;
  ReadWholeFile(platform::ProgramFolder() + "Languages/" + code + ".json", s);
  return s;
}

// A fresh dictionary in the test's program folder for every test.
void ResetDictionary() {
  // Deleting and nulling the global lets the helpers see "no dictionary", which
  // NothingWithoutDictionaryOrControl and WithoutDictionaryNothingIsFilled rely on.
  delete Translation;
  Translation = nullptr;
}

// The dictionary is reset both before and after each test, so one loaded in one test never reaches
// the next; the TempEnv member is built with the fixture before SetUp and destroyed after
// TearDown.
class Translated : public ::testing::Test {
 protected:
  void SetUp() override { ResetDictionary(); }
  void TearDown() override { ResetDictionary(); }
  TempEnv env;
};

// A window with one control of every kind that has a caption.
struct SampleWindow {
  // Each control is parented to w, so all are destroyed with it; every caption is a key of
  // kTurkish, including those of the line edit, the tool-bar button and the status panel, whose
  // texts must nevertheless stay English.
  SampleWindow() {
    w.setWindowTitle("Window");
    label = new QLabel("Label", &w);
    button = new QPushButton("Save", &w);
    check = new QCheckBox("Open", &w);
    radio = new QRadioButton("Close", &w);
    group = new QGroupBox("Group", &w);
    inGroup = new QLabel("Cancel", group);
    tabs = new QTabWidget(&w);
    // The label is placed on a page widget made inline; addTab then takes that page into the tab
    // widget, so the label is reached only through the tab page.
    onPage = new QLabel("Realtime", new QWidget);
    tabs->addTab(onPage->parentWidget(), "Page");
    edit = new QLineEdit("Save", &w);
    // This tool button sits directly on the window, unlike the one added to the tool bar below;
    // the test expects this one translated and the tool-bar one left as it is.
    speed = new QToolButton(&w);
    speed->setText("Zoom In");
    bar = new QToolBar(&w);
    tool = new QToolButton(bar);
    tool->setText("Open");
    bar->addWidget(tool);
    // Panel 0 is given a key text so the test can show that status panels are skipped even when
    // their text has a translation.
    status = new TQuarixStatusBar(2, 50, &w);
    status->SetPanelText(0, "Save");
    auto* menuBar = new QMenuBar(&w);
    menu = menuBar->addMenu("File");
    // The part after the tab is the shortcut; the test expects only the part before it to be
    // translated and the shortcut kept.
    open = menu->addAction("Open...\tCtrl+O");
    // The separator checks that translating the menu leaves separators alone.
    menu->addSeparator();
  }
  QWidget w;
  QLabel *label, *inGroup, *onPage;
  QPushButton* button;
  QCheckBox* check;
  QRadioButton* radio;
  QGroupBox* group;
  QTabWidget* tabs;
  QLineEdit* edit;
  QToolButton *speed, *tool;
  QToolBar* bar;
  TQuarixStatusBar* status;
  QMenu* menu;
  QAction* open;
};

// The round trip runs tr, tr again, then en, and checks each kind of caption: title, label,
// buttons, group title, tab text, a label on a tab page, the menu title and the menu item.
TEST_F(Translated, FormCaptionsFollowTheLanguageAndComeBack) {
  WriteLanguage("tr", kTurkish);
  Translation = new TQuarixTranslation();
  // SetLanguage loads Languages/tr.json from the program folder, which WriteLanguage has just
  // written.
  Translation->SetLanguage("tr");
  SampleWindow s;
  TranslateForm(&s.w);
  TranslateForm(&s.w);  // a second translation changes nothing
  // The captions are read once, after both translations, and paired with the UTF-8 bytes expected
  // for each.
  const struct {
    QString shown;
    const char* turkish;
  } translated[] = {
      {s.w.windowTitle(), "Pencere"},     {s.label->text(), "Etiket"},
      {s.button->text(), "Kaydet"},       {s.check->text(), "A\xC3\xA7"},
      {s.radio->text(), "Kapat"},         {s.group->title(), "Grup"},
      {s.inGroup->text(), "\xC4\xB0ptal"}, {s.tabs->tabText(0), "Sayfa"},
      {s.onPage->text(), "Canl\xC4\xB1"}, {s.speed->text(), "Yak\xC4\xB1nla"},
      {s.menu->title(), "Dosya"},         {s.open->text(), "A\xC3\xA7...\tCtrl+O"},
  };
  // The expected texts are UTF-8 byte strings, so they are turned into QString before comparison.
  for (const auto& t : translated) EXPECT_EQ(t.shown, QString::fromUtf8(t.turkish));
  // Edits, tool-bar buttons and status panels keep their texts.
  EXPECT_EQ(s.edit->text(), "Save");
  EXPECT_EQ(s.tool->text(), "Open");
  EXPECT_EQ(s.status->PanelText(0), "Save");

  // At this point the controls hold Turkish texts, yet translating into English must bring every
  // original caption back.
  Translation->SetLanguage("en");
  TranslateForm(&s.w);
  EXPECT_EQ(s.w.windowTitle(), "Window");
  EXPECT_EQ(s.label->text(), "Label");
  EXPECT_EQ(s.radio->text(), "Close");
  EXPECT_EQ(s.tabs->tabText(0), "Page");
  EXPECT_EQ(s.open->text(), "Open...\tCtrl+O");
  EXPECT_EQ(s.menu->title(), "File");
}

// Until the dictionary is created, the three calls must leave captions untouched; after it exists,
// null arguments must be accepted, and that half passes simply by not crashing.
TEST_F(Translated, NothingWithoutDictionaryOrControl) {
  SampleWindow s;
  TranslateForm(&s.w);
  TranslateControl(s.label);
  TranslateMenuItem(s.open);
  EXPECT_EQ(s.label->text(), "Label");
  Translation = new TQuarixTranslation();
  TranslateForm(nullptr);
  TranslateControl(nullptr);
  TranslateMenuItem(nullptr);
}

// With tr set and no Turkish file, every menu caption is missing and is written to
// Languages/missing.log.
TEST_F(Translated, MenuSeparatorsAndEmptyCaptionsAreLoggedOnce) {
  Translation = new TQuarixTranslation();
  Translation->SetLanguage("tr");  // no Turkish file
  QMenu menu("File");
  menu.addAction("");
  menu.addSeparator();
  QMenu* sub = menu.addMenu("More");
  sub->addAction("Deep");
  // The menu is translated twice, yet each caption may appear in the log only once.
  for (int i = 0; i < 2; ++i) TranslateMenuItem(menu.menuAction());
  std::string log;
  ReadWholeFile(platform::ProgramFolder() + "Languages/missing.log", log);
  // The order traced is the menu title "File", the empty item as an empty line, the separator as
  // "-", then the submenu title "More" and its item "Deep", each followed by CR LF.
  EXPECT_EQ(log, "File\r\n\r\n-\r\nMore\r\nDeep\r\n");
  // Logging a separator as "-" must not turn it into an item with that text.
  EXPECT_TRUE(menu.actions()[1]->isSeparator());
}

// ---------------------------------------------------------------------------
// The main window

class LanguageSwitch : public FormsTest {
 protected:
  // Each test calls Start itself, after the dictionary has been reset here.
  void SetUp() override { ResetDictionary(); }
  // The editor window is freed first, then the forms, and the dictionary is deleted last.
  void TearDown() override {
    Free(fTranslationEditor);
    FormsTest::TearDown();
    ResetDictionary();
  }
  // The "(none)" default tells a missing Language entry apart from any stored code.
  std::string StoredLanguage() {
    IniFile ini;
    return ini.ReadString("SETTINGS", "Language", "(none)");
  }
};

// A double-click on the status bar toggles en and tr; each switch sets CurrentLanguage, shows the
// code in upper case in panel 4, stores it in the settings and retranslates the main window, the
// waterfall window and the theme window.
TEST_F(LanguageSwitch, DoubleClickSwitchesEnglishAndTurkish) {
  WriteLanguage("tr", kTurkish);
  Start();
  EXPECT_EQ(FNav->File1->title(), "File");
  EXPECT_EQ(FNav->bFollowVessel->text(), "Follow Vessel");
  EXPECT_EQ(fWaterfal->windowTitle(), "Acoustics Waterfall");

  FNav->sStatusBarDblClick(FNav->sStatusBar);
  EXPECT_EQ(Translation->CurrentLanguage, "tr");
  EXPECT_EQ(FNav->sStatusBar->PanelText(4), "TR");
  EXPECT_EQ(StoredLanguage(), "tr");
  EXPECT_EQ(FNav->File1->title(), "Dosya");
  EXPECT_EQ(FNav->Open1->text(), QString::fromUtf8("A\xC3\xA7..."));
  EXPECT_EQ(FNav->bFollowVessel->text(), QString::fromUtf8("Tekneyi \xC4\xB0zle"));
  EXPECT_EQ(FNav->Zoomin->text(), QString::fromUtf8("Yak\xC4\xB1nla"));
  EXPECT_EQ(FNav->Realtime->text(), QString::fromUtf8("Canl\xC4\xB1"));
  EXPECT_EQ(fWaterfal->windowTitle(), "Akustik");
  EXPECT_EQ(fTheme->windowTitle(), "Tema");
  // The button caption keeps its doubled ampersand, so it is looked up under the "Save && Exit"
  // key and the Turkish text carries && too.
  EXPECT_EQ(fTheme->findChild<QPushButton*>("bSaveExit")->text(), QString::fromUtf8("Kaydet && \xC3\x87\xC4\xB1k"));
  EXPECT_EQ(fTheme->findChild<QPushButton*>("bCancel")->text(), QString::fromUtf8("\xC4\xB0ptal"));

  FNav->sStatusBarDblClick(FNav->sStatusBar);
  EXPECT_EQ(Translation->CurrentLanguage, "en");
  EXPECT_EQ(FNav->sStatusBar->PanelText(4), "EN");
  EXPECT_EQ(StoredLanguage(), "en");
  EXPECT_EQ(FNav->File1->title(), "File");
  EXPECT_EQ(FNav->Open1->text(), "Open...");
  EXPECT_EQ(FNav->bFollowVessel->text(), "Follow Vessel");
  EXPECT_EQ(FNav->Realtime->text(), "Realtime");
  EXPECT_EQ(fTheme->findChild<QPushButton*>("bSaveExit")->text(), "Save && Exit");
  EXPECT_EQ(fWaterfal->windowTitle(), "Acoustics Waterfall");
}

// A stored language other than en or tr is shown ("DE") even without a de file; the first
// double-click goes to en, and only the next goes to tr, which is then stored.
TEST_F(LanguageSwitch, AnotherStoredLanguageGoesToEnglishFirst) {
  {
    IniFile ini;
    ini.WriteString("SETTINGS", "Language", "de");
  }
  Start();
  EXPECT_EQ(FNav->sStatusBar->PanelText(4), "DE");
  FNav->sStatusBarDblClick();
  EXPECT_EQ(Translation->CurrentLanguage, "en");
  FNav->sStatusBarDblClick();
  EXPECT_EQ(Translation->CurrentLanguage, "tr");
  EXPECT_EQ(StoredLanguage(), "tr");
}

// Started in Turkish with a Turkish file that lost a comma: the windows stay
// in English, the events log tells it once, no caption is logged as missing,
// and switching back and forth tells nothing new.
TEST_F(LanguageSwitch, ABrokenLanguageFileAtStartIsToldOnce) {
  // The comma between the two entries is missing, so parsing fails at column 18: "{" is column 1,
  // "File" in quotes spans 2 to 7, the colon is 8, "Dosya" in quotes spans 10 to 16, and the
  // second key's opening quote is column 18.
  WriteLanguage("tr", "{\"File\": \"Dosya\" \"Open...\": \"A\xC3\xA7...\"}");
  {
    IniFile ini;
    ini.WriteString("SETTINGS", "Language", "tr");
  }
  // The language stays tr even though the file could not be read, while every caption stays
  // English.
  Start();
  EXPECT_EQ(Translation->CurrentLanguage, "tr");
  EXPECT_EQ(FNav->File1->title(), "File");
  FNav->sStatusBarDblClick();
  FNav->sStatusBarDblClick();
  EXPECT_EQ(FNav->File1->title(), "File");
  // No missing.log is written, so a file that failed to load does not get every caption logged as
  // missing.
  EXPECT_FALSE(platform::FileExists(platform::ProgramFolder() + "Languages/missing.log"));
  std::string log;
  ReadWholeFile(EventsLogFileName(), log);
  const std::string told = "The language file " + platform::ProgramFolder() +
                           "Languages/tr.json is not valid JSON at line 1, column 18 (a \",\" or \"}\" is expected); "
                           "the windows are not translated into tr.";
  // The message must be present, and the first and last matches at the same place prove it was
  // written once despite the start and both switches.
  EXPECT_NE(log.find(told), std::string::npos) << log;
  EXPECT_EQ(log.find(told), log.rfind(told)) << log;
}

// The menu action creates the editor on first use as a top-level window with no parent; a later
// click through the handler shows that same hidden instance again rather than making a second one.
TEST_F(LanguageSwitch, MenuOpensOneEditorWindow) {
  Start();
  EXPECT_EQ(fTranslationEditor, nullptr);
  FNav->TranslationEditor1->trigger();
  ASSERT_NE(fTranslationEditor, nullptr);
  TfTranslationEditor* first = fTranslationEditor;
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->parent(), nullptr);
  first->hide();
  FNav->TranslationEditor1Click();
  EXPECT_EQ(fTranslationEditor, first);
  EXPECT_TRUE(first->isVisible());
}

// ---------------------------------------------------------------------------
// The translation editor

class Editor : public Translated {
 protected:
  // The language is set before the editor is built, so the new editor fills its grid for it; a
  // previous editor held by the unique_ptr is destroyed here.
  void Open(const char* language) {
    if (!Translation) Translation = new TQuarixTranslation();
    Translation->SetLanguage(language);
    editor = std::make_unique<TfTranslationEditor>();
    editor->show();
  }
  // The row is counted from 1 over the data rows and column 2 holds the selected language's text,
  // so Edit(3, ...) changes the third key; with kSmallTurkish that is "Save".
  void Edit(int row, const QString& text) { editor->sgTranslations->item(row - 1, 2)->setText(text); }
  // Cell row 0 is the header, so the loop runs up to rowCount inclusive; with three keys it
  // returns four cells, for example "Key", "Cancel", "Reload" and "Save".
  std::vector<QString> Column(int col) const {
    std::vector<QString> cells;
    for (int r = 0; r <= editor->sgTranslations->rowCount(); ++r) cells.push_back(editor->Cell(col, r));
    return cells;
  }
  QString Status() const { return editor->LabelStatus->text(); }
  std::unique_ptr<TfTranslationEditor> editor;
};

// The three entries are already in key order, the order a saved file uses.
const char* const kSmallTurkish = "{\"Cancel\": \"\xC4\xB0ptal\", \"Reload\": \"Yenile\", \"Save\": \"Kaydet\"}";

// The window title stays English only because this file has no entry for it, while the Reload
// button is translated; with the tr and de files written here the combo holds three entries.
TEST_F(Editor, ShowsKeysWithTheCurrentLanguage) {
  WriteLanguage("tr", kSmallTurkish);
  WriteLanguage("de", "{\"Save\": \"Speichern\"}");
  Open("tr");
  EXPECT_EQ(editor->windowTitle(), "Translation Editor");  // no Turkish entry: stays English
  EXPECT_EQ(editor->btReload->text(), "Yenile");
  EXPECT_EQ(editor->cbLanguage->count(), 3);
  EXPECT_EQ(editor->cbLanguage->currentText(), "tr");
  EXPECT_EQ(Column(0), (std::vector<QString>{"Key", "Cancel", "Reload", "Save"}));
  EXPECT_EQ(Column(1), (std::vector<QString>{"English", "Cancel", "Reload", "Save"}));
  EXPECT_EQ(Column(2), (std::vector<QString>{"tr", QString::fromUtf8("\xC4\xB0ptal"), "Yenile", "Kaydet"}));
  // Column widths are fixed at 200 for keys and 250 for the language column.
  EXPECT_EQ(editor->sgTranslations->columnWidth(0), 200);
  EXPECT_EQ(editor->sgTranslations->columnWidth(2), 250);
  // Key cells are read-only.
  EXPECT_FALSE(editor->sgTranslations->item(0, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(editor->Modified);
  EXPECT_EQ(Status(), "");

  // Another language: the keys of the Turkish file with that language's texts.
  editor->cbLanguage->setCurrentText("de");
  editor->cbLanguageChange();
  // The rows are still the Turkish file's keys; a key the de file lacks shows the key itself, as
  // "Cancel" and "Reload" do here.
  EXPECT_EQ(Column(2), (std::vector<QString>{"de", "Cancel", "Reload", "Speichern"}));
}

// The save writes the whole file again, prefixed by the same three bytes as the shipped layout,
// with CR LF lines, two-space indents and keys in order, and it updates the dictionary in memory
// too.
TEST_F(Editor, SavingTheCurrentLanguageWritesItsFile) {
  WriteLanguage("tr", kSmallTurkish);
  Open("tr");
  Edit(3, "Sakla");
  editor->sgTranslations->item(0, 1)->setText("Ignored");  // English edits are never kept
  EXPECT_TRUE(editor->Modified);
  EXPECT_EQ(Status(), "Modified");
  editor->btSave->click();
  EXPECT_FALSE(editor->Modified);
  EXPECT_EQ(Status(), "Saved!");
  EXPECT_EQ(LanguageFile("tr"),
            "\xEF\xBB\xBF{\r\n  \"Cancel\": \"\xC4\xB0ptal\",\r\n  \"Reload\": \"Yenile\",\r\n"
            "  \"Save\": \"Sakla\"\r\n}\r\n");
  EXPECT_EQ(Translation->Translate("Save"), "Sakla");
}

// In English the language column shows the keys; a save is refused and leaves the Turkish file
// alone, Modified stays true and no en.json appears.
TEST_F(Editor, SavingInEnglishWritesNothing) {
  WriteLanguage("tr", kSmallTurkish);
  Open("en");
  EXPECT_EQ(editor->cbLanguage->currentText(), "en");
  EXPECT_EQ(Column(2)[3], "Save");
  Edit(3, "Changed");
  editor->btSaveClick();
  EXPECT_EQ(Status(), "Not saved: the English texts are the keys themselves");
  EXPECT_TRUE(editor->Modified);
  EXPECT_EQ(LanguageFile("tr"), kSmallTurkish);
  EXPECT_FALSE(platform::FileExists(platform::ProgramFolder() + "Languages/en.json"));
}

// A language other than the one in force can be saved to its own file, and CurrentLanguage stays
// en.
TEST_F(Editor, SavingALanguageThatIsNotCurrentWritesItsFile) {
  WriteLanguage("tr", kSmallTurkish);
  WriteLanguage("de", "{\"Save\": \"Speichern\", \"Only German\": \"Nur\"}");
  Open("en");
  editor->cbLanguage->setCurrentText("tr");
  editor->cbLanguageChange();
  Edit(3, "Sakla");
  editor->btSaveClick();
  EXPECT_EQ(Status(), "Saved!");
  EXPECT_FALSE(editor->Modified);
  EXPECT_EQ(LanguageFile("tr"),
            "\xEF\xBB\xBF{\r\n  \"Cancel\": \"\xC4\xB0ptal\",\r\n  \"Reload\": \"Yenile\",\r\n"
            "  \"Save\": \"Sakla\"\r\n}\r\n");
  EXPECT_EQ(Translation->CurrentLanguage, "en");

  // Shown again, the editor reads the edit back; a text the grid does not
  // list (a key only that language has) stays in its file.
  editor->cbLanguage->setCurrentText("de");
  editor->cbLanguageChange();
  Edit(1, "Abbrechen");
  editor->btSaveClick();
  EXPECT_NE(LanguageFile("de").find("\"Only German\": \"Nur\""), std::string::npos);
  EXPECT_NE(LanguageFile("de").find("\"Cancel\": \"Abbrechen\""), std::string::npos);
  // Hiding, showing and selecting tr again makes the editor read the file back; the saved "Sakla"
  // shows that the grid comes from disk.
  editor->hide();
  editor->show();
  editor->cbLanguage->setCurrentText("tr");
  editor->cbLanguageChange();
  EXPECT_EQ(editor->Cell(2, 3), "Sakla");
  Translation->SetLanguage("tr");
  EXPECT_EQ(Translation->Translate("Save"), "Sakla");
}

// The de file stops after the colon, so a value is expected at column 10: "{" is 1, the quoted
// "Save" is 2 to 7, the colon is 8 and the space is 9.
TEST_F(Editor, SaveOfAFileThatCannotBeReadSaysSo) {
  WriteLanguage("tr", kSmallTurkish);
  WriteLanguage("de", "{\"Save\": ");  // unreadable: its texts would be lost
  Open("tr");
  editor->cbLanguage->setCurrentText("de");
  editor->cbLanguageChange();
  const std::string file = platform::ProgramFolder() + "Languages/de.json";
  EXPECT_EQ(Status().toStdString(),
            "Not loaded: " + file + " is not valid JSON at line 1, column 10 (a value is expected)");
  Edit(3, "Speichern");
  // A save over a file that could not be parsed is refused, the file stays byte for byte the same,
  // and Modified stays true.
  editor->btSaveClick();
  EXPECT_EQ(Status().toStdString(), "Not saved, " + file +
                                        " is kept as it is: it is not valid JSON at line 1, column 10 (a value is "
                                        "expected)");
  EXPECT_TRUE(editor->Modified);
  EXPECT_EQ(LanguageFile("de"), "{\"Save\": ");

  // Asked on a change of language, a save that fails keeps the edits in the grid.
  prompts::CurrentScript() = {};
  prompts::CurrentScript().answers.push_back(prompts::Answer::Yes);
  editor->cbLanguage->setCurrentText("tr");
  editor->cbLanguageChange();
  // After the refused save, the grid and the combo both go back to de and the edit is kept.
  EXPECT_EQ(editor->GridLanguage(), "de");
  EXPECT_EQ(editor->cbLanguage->currentText(), "de");
  EXPECT_EQ(editor->Cell(2, 3), "Speichern");
  EXPECT_TRUE(editor->Modified);
  EXPECT_EQ(LanguageFile("de"), "{\"Save\": ");
}

// The language file of 243 texts with one comma lost by a hand edit, or one
// too large to read: the editor tells why it shows nothing, and Add Key with
// Save Changes keeps the file byte for byte, whether or not its language is
// in force. Mended and reloaded, it is saved with every text it holds.
TEST_F(Editor, ALanguageFileNotReadWholeIsToldAndKept) {
  std::string lostComma = "\xEF\xBB\xBF{\r\n";
  for (int i = 0; i < 243; ++i)
    lostComma += "  \"Key " + std::to_string(1000 + i) + "\": \"Metin " + std::to_string(i) + "\"" +
                 (i == 241 ? "" : i < 242 ? "," : "") + "\r\n";
  lostComma += "}\r\n";
  const std::string file = platform::ProgramFolder() + "Languages/tr.json";
  const struct {
    const char* name;
    bool tooLarge;
    const char* current;
    std::string why;
  } cases[] = {
      {"lost comma, Turkish in force", false, "tr", "is not valid JSON at line 244, column 3 (a \",\" or \"}\" is expected)"},
      {"lost comma, English in force", false, "en", "is not valid JSON at line 244, column 3 (a \",\" or \"}\" is expected)"},
      {"too large", true, "tr", "cannot be read (it holds 16.0 MB, more than the 16 MB such a file may hold)"},
  };
  for (const auto& c : cases) {
    // Each case starts with a fresh dictionary and rewrites the file, because the previous case
    // left it as it was.
    ResetDictionary();
    WriteLanguage("tr", lostComma);
    // Resizing to 16777217 bytes pads the file past the 16 MB limit, giving the "too large"
    // message.
    if (c.tooLarge) std::filesystem::resize_file(file, 16 * 1024 * 1024 + 1);
    const std::string before = LanguageFile("tr");
    Open(c.current);
    editor->cbLanguage->setCurrentText("tr");
    editor->cbLanguageChange();
    EXPECT_EQ(Status().toStdString(), "Not loaded: " + file + " " + c.why) << c.name;
    // Nothing is loaded, so the grid holds only its single empty row, and the key added below
    // becomes data row 2.
    EXPECT_EQ(editor->sgTranslations->rowCount(), 1) << c.name;
    editor->edNewKey->setText("Open File");
    editor->btAddKeyClick();
    Edit(2, "Dosya A\xC3\xA7");
    editor->btSave->click();
    EXPECT_EQ(Status().toStdString(), "Not saved, " + file + " is kept as it is: it " + c.why) << c.name;
    EXPECT_TRUE(editor->Modified) << c.name;
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both strings, which can
    // be 16 MB long.
    EXPECT_TRUE(LanguageFile("tr") == before) << c.name;  // byte for byte
    editor->btReloadClick();
    EXPECT_EQ(Status().toStdString(), "Not loaded: " + file + " " + c.why) << c.name;
  }

  // Mended by hand, but the grid was not filled from it: still kept. Reloaded,
  // it is saved with all its texts.
  lostComma.replace(lostComma.find("\"Metin 241\"") + 11, 0, ",");
  WriteLanguage("tr", lostComma);
  // The grid still comes from a failed load, so the save is refused even though the file on disk
  // is now valid.
  editor->edNewKey->setText("Open File");
  editor->btAddKeyClick();
  editor->btSaveClick();
  EXPECT_TRUE(Status().startsWith("Not saved, ")) << Status().toStdString();
  EXPECT_EQ(LanguageFile("tr"), lostComma);
  // After the reload the grid holds all 243 keys; adding one more and saving writes 244 entries,
  // the originals among them.
  editor->btReloadClick();
  EXPECT_EQ(Status(), "Reloaded");
  EXPECT_EQ(editor->sgTranslations->rowCount(), 243);
  editor->edNewKey->setText("Open File");
  editor->btAddKeyClick();
  editor->btSaveClick();
  EXPECT_EQ(Status(), "Saved!");
  std::map<std::string, std::string> saved;
  ASSERT_TRUE(translation::ParseLanguageJson(LanguageFile("tr"), saved));
  EXPECT_EQ(saved.size(), 244u);
  EXPECT_EQ(saved["Key 1241"], "Metin 241");
}

// A file broken by hand after the grid was filled from it is not written over.
TEST_F(Editor, AFileBrokenAfterItWasShownIsKept) {
  WriteLanguage("tr", kSmallTurkish);
  for (const char* current : {"tr", "en"}) {
    ResetDictionary();
    WriteLanguage("tr", kSmallTurkish);
    Open(current);
    editor->cbLanguage->setCurrentText("tr");
    editor->cbLanguageChange();
    Edit(3, "Sakla");
    WriteLanguage("tr", "{\"Cancel\": \"\xC4\xB0ptal\" \"Save\": \"Kaydet\"}");
    editor->btSaveClick();
    EXPECT_EQ(Status().toStdString(), "Not saved, " + platform::ProgramFolder() +
                                          "Languages/tr.json is kept as it is: it is not valid JSON at line 1, column "
                                          "20 (a \",\" or \"}\" is expected)")
        << current;
    EXPECT_EQ(LanguageFile("tr"), "{\"Cancel\": \"\xC4\xB0ptal\" \"Save\": \"Kaydet\"}") << current;
  }
}

// The editor's messages are fixed English texts the language file can give
// in its language, the reason of a file not loaded too.
TEST_F(Editor, MessagesAreTranslated) {
  // Dropping the last character of kSmallTurkish removes its closing brace so more entries can be
  // appended; a hex escape stops at a string break, as in "\x9F" "er", because otherwise the
  // escape would swallow the "e" that follows.
  WriteLanguage("tr", std::string(kSmallTurkish, strlen(kSmallTurkish) - 1) +
                          ", \"Saved!\": \"Kaydedildi!\", \"Not loaded: %1 %2\": \"Y\xC3\xBCklenmedi: %1 %2\","
                          " \"is not valid JSON at line %1, column %2 (%3)\": \"JSON de\xC4\x9Fil, sat\xC4\xB1r %1,"
                          " s\xC3\xBCtun %2 (%3)\", \"a value is expected\": \"de\xC4\x9F" "er bekleniyor\"}");
  WriteLanguage("de", "{\"Save\": ");
  Open("tr");
  Edit(3, "Sakla");
  editor->btSaveClick();
  EXPECT_EQ(Status(), "Kaydedildi!");
  editor->cbLanguage->setCurrentText("de");
  editor->cbLanguageChange();
  EXPECT_EQ(Status().toStdString(), "Y\xC3\xBCklenmedi: " + platform::ProgramFolder() +
                                        "Languages/de.json JSON de\xC4\x9Fil, sat\xC4\xB1r 1, s\xC3\xBCtun 10 "
                                        "(de\xC4\x9F" "er bekleniyor)");
}

// Typed keys are trimmed; a name already present, or one that is empty once trimmed, gives "Key
// already exists" and adds no row, while "  Open File \t" is added as "Open File" at row 4.
TEST_F(Editor, AddingKeys) {
  WriteLanguage("tr", kSmallTurkish);
  Open("tr");
  const struct {
    const char* typed;
    const char* status;
    int rows;
  } cases[] = {
      {"Save", "Key already exists", 3},
      {"   ", "Key already exists", 3},  // nothing happens
      {"  Open File \t", "Key added - don't forget to save", 4},
      {"Open File", "Key already exists", 4},
  };
  for (const auto& c : cases) {
    editor->edNewKey->setText(c.typed);
    editor->btAddKeyClick();
    EXPECT_EQ(Status(), c.status) << c.typed;
    EXPECT_EQ(editor->sgTranslations->rowCount(), c.rows) << c.typed;
  }
  EXPECT_TRUE(editor->Modified);
  // The box still shows "Open File" because the last attempt, a duplicate, did not clear it.
  EXPECT_EQ(editor->edNewKey->text(), "Open File");  // emptied only when a key was added
  EXPECT_EQ(editor->Cell(0, 4), "Open File");
  // A new key shows itself in the English column and has an empty text in the language column.
  EXPECT_EQ(editor->Cell(1, 4), "Open File");
  EXPECT_EQ(editor->Cell(2, 4), "");
  Edit(4, "Dosya A\xC3\xA7");
  editor->btSaveClick();
  EXPECT_EQ(Translation->GetText("tr", "Open File"), "Dosya A\xC3\xA7");
  EXPECT_NE(LanguageFile("tr").find("\"Open File\": \"Dosya A\xC3\xA7\""), std::string::npos);
}

// Each case starts from a fresh file and dictionary: Yes saves and switches, No discards the edit
// and switches, and Cancel stays on tr with the edit kept; exactly one prompt is shown.
TEST_F(Editor, ChangingLanguageAfterEdits) {
  WriteLanguage("tr", kSmallTurkish);
  WriteLanguage("de", "{}");
  const struct {
    prompts::Answer answer;
    const char* gridLanguage;  // after the change
    const char* savedSave;     // Turkish text of "Save" in its file afterwards
  } cases[] = {
      {prompts::Answer::Yes, "de", "Sakla"},
      {prompts::Answer::No, "de", "Kaydet"},
      {prompts::Answer::Cancel, "tr", "Kaydet"},
  };
  for (const auto& c : cases) {
    WriteLanguage("tr", kSmallTurkish);
    ResetDictionary();
    Open("tr");
    Edit(3, "Sakla");
    prompts::CurrentScript() = {};
    prompts::CurrentScript().answers.push_back(c.answer);
    editor->cbLanguage->setCurrentText("de");
    editor->cbLanguageChange();
    ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u);
    EXPECT_EQ(prompts::CurrentScript().shown[0], "Do you want to save changes?");
    EXPECT_EQ(editor->GridLanguage(), c.gridLanguage);
    // The answer is cast to int so the failure message can print it.
    EXPECT_EQ(Translation->GetText("tr", "Save"), c.savedSave) << static_cast<int>(c.answer);
    EXPECT_NE(LanguageFile("tr").find(std::string("\"Save\": \"") + c.savedSave + "\""), std::string::npos);
    if (c.answer == prompts::Answer::Cancel) {
      // The edits stay, and a later save keeps them for the language shown.
      EXPECT_TRUE(editor->Modified);
      EXPECT_EQ(editor->cbLanguage->currentText(), "tr");
      EXPECT_EQ(editor->Cell(2, 3), "Sakla");
      editor->btSaveClick();
      EXPECT_EQ(Translation->GetText("tr", "Save"), "Sakla");
    } else {
      EXPECT_FALSE(editor->Modified);
    }
  }
}

// Reload drops the unsaved edit, lists the fr file written after opening (three entries in all)
// and selects the language in force.
TEST_F(Editor, ReloadDropsEditsAndSelectsTheCurrentLanguage) {
  WriteLanguage("tr", kSmallTurkish);
  Open("tr");
  Edit(1, "Vazge\xC3\xA7");
  WriteLanguage("fr", "{}");
  editor->btReloadClick();
  EXPECT_EQ(Status(), "Reloaded");
  EXPECT_FALSE(editor->Modified);
  EXPECT_EQ(editor->Cell(2, 1), QString::fromUtf8("\xC4\xB0ptal"));
  EXPECT_EQ(editor->cbLanguage->count(), 3);
  EXPECT_EQ(editor->cbLanguage->currentText(), "tr");
}

// A language file that cannot be read (a FIFO, a link to a device) is told
// in the status line, on opening, on choosing the language and on Reload,
// never taken for a language without texts; a missing file is a new language.
TEST_F(Editor, ALanguageFileThatCannotBeReadIsTold) {
  const std::string folder = platform::ProgramFolder() + "Languages/";
  WriteLanguage("tr", kSmallTurkish);
  // A FIFO and a link to /dev/zero are not regular files; both must be reported as unreadable
  // rather than taken for languages with no texts.
  ASSERT_EQ(::mkfifo((folder + "de.json").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder + "fr.json");
  const auto told = [&](const char* code) {
    return "Not loaded: " + folder + code + ".json cannot be read (it is not a regular file)";
  };
  Open("de");
  EXPECT_EQ(Status().toStdString(), told("de"));
  editor->btReloadClick();
  EXPECT_EQ(Status().toStdString(), told("de"));
  editor->cbLanguage->setCurrentText("fr");
  editor->cbLanguageChange();
  EXPECT_EQ(Status().toStdString(), told("fr"));
  editor->cbLanguage->setCurrentText("tr");
  editor->cbLanguageChange();
  EXPECT_EQ(Status(), "");
  // Once the FIFO is removed, a missing file counts as a language not yet translated, with an
  // empty status.
  std::filesystem::remove(folder + "de.json");  // a language not translated yet
  editor->cbLanguage->setCurrentText("de");
  editor->cbLanguageChange();
  EXPECT_EQ(Status(), "");
}

// With no Turkish file the grid has one empty row, and saving it writes an object with no entries.
TEST_F(Editor, WithoutTurkishFileOneEmptyRow) {
  Open("tr");
  EXPECT_EQ(editor->sgTranslations->rowCount(), 1);
  EXPECT_EQ(editor->Cell(0, 0), "Key");
  EXPECT_EQ(editor->Cell(0, 1), "");
  editor->btSaveClick();  // the empty row is no entry
  EXPECT_EQ(LanguageFile("tr"), "\xEF\xBB\xBF{\r\n}\r\n");
}

// Without a dictionary the combo stays empty, the captions stay English, and save and reload do
// nothing at all.
TEST_F(Editor, WithoutDictionaryNothingIsFilled) {
  editor = std::make_unique<TfTranslationEditor>();
  editor->show();
  EXPECT_EQ(editor->cbLanguage->count(), 0);
  EXPECT_EQ(editor->btSave->text(), "Save Changes");
  editor->btSaveClick();
  editor->btReloadClick();
  EXPECT_EQ(Status(), "");
  EXPECT_FALSE(editor->Modified);
}

}  // namespace
