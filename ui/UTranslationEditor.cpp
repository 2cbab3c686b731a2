/*
 * Shows one grid row per key, with its English text and its translation into the language picked
 * in the drop-down, and writes that column back to the language's file. Every load runs the same
 * way: the language list is filled, TranslationRows fills the grid and records in gridLoad_ any
 * file it could not read whole, and the status line reports that file. Modified is set by cell
 * edits and added keys, and cleared after each load or successful save. filling_ keeps the
 * window's own cell writes from counting as edits. Saving, on its own or before a language change,
 * goes through SaveGrid, which writes its reason to the status line whenever it returns false.
 */
#include "ui/UTranslationEditor.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cerrno>
#include <algorithm>

#include "app/taborder.h"
#include "platform/errortext.h"
#include "platform/prompts.h"
#include "ui/QuarixTranslation.h"
#include "ui/translationjson.h"

TfTranslationEditor* fTranslationEditor = nullptr;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QWidget* Panel(QWidget* parent, const char* name) {
  auto* p = new QWidget(parent);
  p->setObjectName(name);
  return p;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setGeometry(x, y, w, h);
  return b;
}

}  // namespace

TfTranslationEditor::TfTranslationEditor(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName("fTranslationEditor");
  setWindowTitle("Translation Editor");
  QFont f("Segoe UI");
  f.setPointSize(9);
  setFont(f);
  resize(750, 450);

  PanelTop = Panel(this, "PanelTop");
  // The top and bottom panels keep a fixed height of 41 while the grid panel takes the stretch
  // (factor 1 below), so resizing the window only grows the grid.
  PanelTop->setFixedHeight(41);
  LabelLanguage = new QLabel("Edit Language:", PanelTop);
  LabelLanguage->setObjectName("LabelLanguage");
  LabelLanguage->move(16, 12);
  cbLanguage = new QComboBox(PanelTop);  // a drop-down list: no typing
  cbLanguage->setObjectName("cbLanguage");
  cbLanguage->setGeometry(107, 8, 80, cbLanguage->sizeHint().height());
  btReload = Button(PanelTop, "btReload", "Reload", 200, 6, 75, 28);
  btSave = Button(PanelTop, "btSave", "Save Changes", 281, 6, 152, 28);

  PanelGrid = Panel(this, "PanelGrid");
  sgTranslations = new QTableWidget(1, 3, PanelGrid);
  sgTranslations->setObjectName("sgTranslations");
  sgTranslations->setShowGrid(true);
  sgTranslations->verticalHeader()->hide();
  sgTranslations->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Any click or key starts editing a cell. The key column still cannot be edited, because
  // AppendRow gives its items no Qt::ItemIsEditable flag.
  sgTranslations->setEditTriggers(QAbstractItemView::AllEditTriggers);
  auto* gridLayout = new QVBoxLayout(PanelGrid);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->addWidget(sgTranslations);

  PanelBottom = Panel(this, "PanelBottom");
  PanelBottom->setFixedHeight(41);
  edNewKey = new QLineEdit(PanelBottom);
  edNewKey->setObjectName("edNewKey");
  edNewKey->setGeometry(16, 9, 178, edNewKey->sizeHint().height());
  btAddKey = Button(PanelBottom, "btAddKey", "Add Key", 200, 6, 113, 28);
  LabelStatus = new QLabel(PanelBottom);
  LabelStatus->setObjectName("LabelStatus");
  // A reason (a file's name, where its JSON breaks) takes two lines and the
  // panel's whole width.
  LabelStatus->setWordWrap(true);
  LabelStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  LabelStatus->setGeometry(350, 2, 390, 37);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PanelTop);
  layout->addWidget(PanelGrid, 1);
  layout->addWidget(PanelBottom);

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // activated is emitted only when the user makes a choice, so the setCurrentIndex calls that put
  // the old language back do not call cbLanguageChange again.
  connect(cbLanguage, &QComboBox::activated, this, [this] { cbLanguageChange(cbLanguage); });
  connect(btReload, &QPushButton::clicked, this, [this] { btReloadClick(btReload); });
  connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(btSave); });
  connect(btAddKey, &QPushButton::clicked, this, [this] { btAddKeyClick(btAddKey); });
  // itemChanged also fires for items the window writes itself, so filling_ screens those out.
  // row()+1 turns Qt's row into the header-as-row-0 numbering that sgTranslationsSetEditText
  // expects.
  connect(sgTranslations, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_) return;
    sgTranslationsSetEditText(sgTranslations, item->column(), item->row() + 1, item->text());
  });
  SetReadingTabOrder(this);

  Modified = false;
}

void TfTranslationEditor::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Coming back from minimised (or the window system's own show that follows
  // ours) is no new showing: it must not throw away edits in the grid.
  if (!e->spontaneous()) FormShow();
}

void TfTranslationEditor::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The label starts at x = 350 and keeps a 10 pixel margin on the right. A 750 wide window gives
  // 390, its first width, and the width never goes below 100.
  LabelStatus->resize(std::max(100, e->size().width() - 360), LabelStatus->height());
}

QString TfTranslationEditor::Say(const std::string& text, const std::vector<std::string>& args) {
  // The text is translated before the arguments go in, so a translation must keep the %1... marks.
  // With no dictionary the English text is used.
  return Q(translation::FillIn(Translation ? Translation->Translate(text) : text, args));
}

// Runs on each showing the program asks for: captions, language list and grid are all loaded
// again, and unsaved edits are dropped without asking.
void TfTranslationEditor::FormShow() {
  if (Translation) {
    auto tr = [](const char* text) { return Q(Translation->Translate(text)); };
    setWindowTitle(tr("Translation Editor"));
    LabelLanguage->setText(tr("Edit Language:"));
    LabelLanguage->adjustSize();
    btReload->setText(tr("Reload"));
    btSave->setText(tr("Save Changes"));
    btAddKey->setText(tr("Add Key"));
  }
  LoadLanguageList();
  LoadTranslationGrid();
  Modified = false;
  LabelStatus->clear();
  TellGridNotWhole();
}

void TfTranslationEditor::LoadLanguageList() {
  cbLanguage->clear();
  if (!Translation) return;
  for (const std::string& code : Translation->Languages) cbLanguage->addItem(Q(code));
  // Looks for an exact, case-sensitive match of the dictionary's current language. When that
  // language is not listed, the first one is chosen.
  const int current = cbLanguage->findText(Q(Translation->CurrentLanguage), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (current >= 0) cbLanguage->setCurrentIndex(current);
  else if (cbLanguage->count() > 0) cbLanguage->setCurrentIndex(0);
}

void TfTranslationEditor::LoadTranslationGrid() {
  if (!Translation) return;
  const std::string language = S(cbLanguage->currentText());
  // TranslationRows also records in gridLoad_ any file the rows could not be taken from whole;
  // TellGridNotWhole and SaveGrid consult it later.
  FillGrid(TranslationRows(*Translation, language, &gridLoad_), language);
}

// A language file that is there but cannot be read (no regular file, too
// large) or is not valid JSON gives the grid nothing: that is told with the
// reason, so that an empty column is never taken for a language without
// texts. A missing file is a language not translated yet.
bool TfTranslationEditor::TellGridNotWhole() {
  if (!Translation || gridLoad_.Usable()) return false;
  const auto tr = [](const std::string& text) { return Translation->Translate(text); };
  LabelStatus->setText(Say("Not loaded: %1 %2", {gridLoad_.File, translation::ProblemText(gridLoad_, tr)}));
  return true;
}

void TfTranslationEditor::FillGrid(const std::vector<TranslationRow>& rows, const std::string& language) {
  // filling_ stays set for the whole refill, so none of these cell writes counts as an edit.
  // clear() also drops the header items, which are set again below with the language code in the
  // third.
  filling_ = true;
  sgTranslations->clear();
  sgTranslations->setColumnCount(3);
  sgTranslations->setRowCount(0);
  sgTranslations->setHorizontalHeaderLabels({"Key", "English", Q(language)});
  sgTranslations->setColumnWidth(0, 200);
  sgTranslations->setColumnWidth(1, 250);
  sgTranslations->setColumnWidth(2, 250);
  for (const TranslationRow& row : rows) AppendRow(row);
  filling_ = false;
}

void TfTranslationEditor::AppendRow(const TranslationRow& row) {
  // The old value is restored rather than set to false, so an AppendRow call made inside FillGrid
  // does not end its filling early.
  const bool wasFilling = filling_;
  filling_ = true;
  const int r = sgTranslations->rowCount();
  sgTranslations->setRowCount(r + 1);
  auto* key = new QTableWidgetItem(Q(row.Key));
  key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // the key column is fixed
  sgTranslations->setItem(r, 0, key);
  sgTranslations->setItem(r, 1, new QTableWidgetItem(Q(row.English)));
  sgTranslations->setItem(r, 2, new QTableWidgetItem(Q(row.Text)));
  filling_ = wasFilling;
}

std::string TfTranslationEditor::GridLanguage() const {
  const QTableWidgetItem* h = sgTranslations->horizontalHeaderItem(2);
  return h ? S(h->text()) : std::string();
}

QString TfTranslationEditor::Cell(int col, int row) const {
  if (row == 0) {
    const QTableWidgetItem* h = sgTranslations->horizontalHeaderItem(col);
    return h ? h->text() : QString();
  }
  const QTableWidgetItem* item = sgTranslations->item(row - 1, col);
  return item ? item->text() : QString();
}

std::vector<TranslationRow> TfTranslationEditor::GridRows() const {
  std::vector<TranslationRow> rows;
  for (int r = 1; r <= sgTranslations->rowCount(); ++r)
    rows.push_back({S(Cell(0, r)), S(Cell(1, r)), S(Cell(2, r))});
  return rows;
}

// When this runs, the drop-down already shows the new choice while the grid still holds the old
// language, which is why saving and restoring use GridLanguage. Example: the grid shows de with
// edits and fr is chosen; Cancel puts de back in the list and leaves the grid as it is.
void TfTranslationEditor::cbLanguageChange(QObject* Sender) {
  if (Modified) {
    const prompts::Answer a = prompts::AskYesNoCancel(Say("Do you want to save changes?"));
    if (a == prompts::Answer::Cancel) {
      // The grid keeps its texts and its language, and the list shows that language again.
      const int shown = cbLanguage->findText(Q(GridLanguage()), Qt::MatchFixedString | Qt::MatchCaseSensitive);
      if (shown >= 0) cbLanguage->setCurrentIndex(shown);
      return;
    }
    // No, or Yes without a dictionary, falls through and loads the new language, dropping the
    // edits.
    if (a == prompts::Answer::Yes && Translation && !SaveGrid()) {
      // Nothing was written: the edits stay in the grid, as with Cancel.
      const int shown = cbLanguage->findText(Q(GridLanguage()), Qt::MatchFixedString | Qt::MatchCaseSensitive);
      if (shown >= 0) cbLanguage->setCurrentIndex(shown);
      return;
    }
  }
  LoadTranslationGrid();
  Modified = false;
  LabelStatus->clear();
  TellGridNotWhole();
}

void TfTranslationEditor::btReloadClick(QObject* Sender) {
  if (!Translation) return;
  // After the dictionary reloads, the language list is refilled first, so the grid follows the
  // language still listed or, failing that, the first one.
  Translation->Reload();
  LoadLanguageList();
  LoadTranslationGrid();
  Modified = false;
  if (!TellGridNotWhole()) LabelStatus->setText(Say("Reloaded"));
}

void TfTranslationEditor::btSaveClick(QObject* Sender) {
  if (!Translation) return;
  // SaveGrid has already written the reason to the status line. Modified stays true, so a later
  // language change still asks.
  if (!SaveGrid()) return;
  Modified = false;
  LabelStatus->setText(Say("Saved!"));
}

bool TfTranslationEditor::SaveGrid() {
  const std::string language = GridLanguage();
  const auto tr = [](const std::string& text) { return Translation->Translate(text); };
  const auto keptAsItIs = [&](const translation::LanguageFileRead& read) {
    LabelStatus->setText(Say("Not saved, %1 is kept as it is: it %2", {read.File, translation::ProblemText(read, tr)}));
    return false;
  };
  // Texts the grid did not get from the file would replace all it holds.
  if (!gridLoad_.Usable() && gridLoad_.File == Translation->LanguageFileName(language)) return keptAsItIs(gridLoad_);
  translation::LanguageFileRead notWhole;
  // errno is cleared first and copied right after the store, so the reason shown comes from this
  // write and not from the Say calls that follow.
  errno = 0;
  if (StoreTranslationRows(*Translation, language, GridRows(), &notWhole)) return true;
  const int err = errno;
  // English is checked first, since its texts are the keys. Next comes a file that exists but
  // could not be read whole; otherwise the write itself failed, reported with errno's text when
  // there is one.
  if (language == "en")
    LabelStatus->setText(Say("Not saved: the English texts are the keys themselves"));
  else if (!notWhole.Usable())
    return keptAsItIs(notWhole);
  else
    LabelStatus->setText(Say("Not saved: %1 cannot be written (%2)",
                             {Translation->LanguageFileName(language), err ? platform::ErrorText(err) : "the write failed"}));
  return false;
}

void TfTranslationEditor::btAddKeyClick(QObject* Sender) {
  const std::string key = TrimmedKey(S(edNewKey->text()));
  if (key.empty()) return;
  for (int r = 1; r <= sgTranslations->rowCount(); ++r) {
    if (S(Cell(0, r)) == key) {
      LabelStatus->setText(Say("Key already exists"));
      return;
    }
  }
  AppendRow({key, key, ""});
  edNewKey->clear();
  Modified = true;
  LabelStatus->setText(Say("Key added - don't forget to save"));
}

void TfTranslationEditor::sgTranslationsSetEditText(QObject* Sender, int ACol, int ARow, const QString& Value) {
  // Only the position is looked at: any edit of a data row outside the key column marks the grid
  // modified, whatever its text.
  if (ARow < 1 || ACol < 1) return;
  Modified = true;
  LabelStatus->setText(Say("Modified"));
}
