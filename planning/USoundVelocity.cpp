/*
 * A window that turns a sound velocity probe file into a depth and sound-velocity column through
 * four lists shown left to right: the raw file lines, the extracted pairs, the values averaged per
 * metre, and the final column. Each arrow button builds one list from the list on its left and
 * first clears the lists after it. Only a successfully built column enables Save & Close, which
 * writes all four lists as dated and program copies. The use checkbox tells the rest of the
 * program, through links_, whether the profile is in use. The parameters and the use flag live in
 * the settings file's SVP section.
 */
#include "planning/USoundVelocity.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <cerrno>
#include <stdexcept>

#include "app/formats.h"
#include "app/helpers.h"
#include "app/placement.h"
#include "app/settingsfile.h"
#include "app/textfile.h"
#include "planning/svplists.h"
#include "planning/svpreduce.h"
#include "planning/uSVPGraph.h"
#include "platform/errortext.h"
#include "platform/prompts.h"
#include "ui/QuarixTranslation.h"

TfSVP* fSVP = nullptr;

namespace {
constexpr const char* kSection = "SVP";

// Each list sits in a titled group at the given grid column. Columns 0, 2, 4 and 6 hold the lists,
// and the odd columns hold the arrows between them.
QPlainTextEdit* List(QWidget* parent, QGridLayout* grid, int column, const char* name, const QString& frame) {
  auto* box = new QGroupBox(frame, parent);
  auto* layout = new QVBoxLayout(box);
  auto* m = new QPlainTextEdit(box);
  m->setObjectName(name);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(m);
  grid->addWidget(box, 0, column);
  return m;
}

QToolButton* Arrow(QWidget* parent, QGridLayout* grid, int column, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setArrowType(Qt::RightArrow);
  b->setAutoRaise(true);
  b->setMinimumSize(24, 24);
  grid->addWidget(b, 0, column, Qt::AlignVCenter);
  return b;
}

QLineEdit* LabelledEdit(QWidget* parent, QVBoxLayout* layout, const char* name, const QString& label) {
  auto* l = new QLabel(label, parent);
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  l->setBuddy(e);
  // The label doubles "&" so it shows literally instead of as a mnemonic, while the accessible
  // name gets a single "&". For example, "Format Identifier for SV && P" becomes "Format
  // Identifier for SV & P".
  e->setAccessibleName(QString(label).replace("&&", "&"));
  layout->addWidget(l);
  layout->addWidget(e);
  return e;
}

// With no translation loaded, the English texts are used.
bool English() { return !Translation || Translation->CurrentLanguage == "en"; }
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }

// errno is cleared first so a value left over from earlier calls is not reported. A zero after the
// failure adds no reason to the message.
void WriteOrThrow(const std::string& fileName, const std::string& text) {
  errno = 0;
  if (!WriteFileAtomically(fileName, text)) {
    const int err = errno;
    throw std::runtime_error("Cannot create file \"" + fileName + "\"." +
                             (err ? " (" + platform::ErrorText(err) + ")" : std::string()));
  }
}
}  // namespace

// An empty document still has one block, so the emptiness check makes an empty list give no lines
// rather than one empty string. Without wrapping, each block is one text line.
std::vector<std::string> ListLines(const QPlainTextEdit* list) {
  std::vector<std::string> lines;
  if (list->toPlainText().isEmpty()) return lines;
  for (QTextBlock b = list->document()->firstBlock(); b.isValid(); b = b.next())
    lines.push_back(b.text().toStdString());
  return lines;
}

// Joining with newlines makes each element one block, which is the reverse of ListLines.
void SetListLines(QPlainTextEdit* list, const std::vector<std::string>& lines) {
  QStringList text;
  for (const std::string& l : lines) text << Q(l);
  list->setPlainText(text.join('\n'));
}

std::string ListFileText(const QPlainTextEdit* list) { return svp::JoinListText(ListLines(list)); }

TfSVP::TfSVP(SoundVelocityLinks links, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), links_(std::move(links)) {
  setObjectName("fSVP");
  setWindowTitle("Sound Velocity");
  auto* outer = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  BitBtn1 = new QPushButton("SVP", this);
  BitBtn1->setObjectName("BitBtn1");
  bGraph = new QPushButton("Graph", this);
  bGraph->setObjectName("bGraph");
  GroupBox5 = new QGroupBox("Parameters", this);
  GroupBox5->setObjectName("GroupBox5");
  auto* params = new QVBoxLayout(GroupBox5);
  eSearchString = LabelledEdit(GroupBox5, params, "eSearchString", "Format Identifier for SV && P");
  eSearchString->setText(kDefaultSearchString);
  eMaxDepth = LabelledEdit(GroupBox5, params, "eMaxDepth", "Max Depth");
  eMaxDepth->setText("200");
  rSVFirst = new QRadioButton("SV first", GroupBox5);
  rSVFirst->setObjectName("rSVFirst");
  rDFirst = new QRadioButton("Depth first", GroupBox5);
  rDFirst->setObjectName("rDFirst");
  params->addWidget(rSVFirst);
  params->addWidget(rDFirst);
  top->addWidget(BitBtn1);
  top->addWidget(bGraph);
  top->addWidget(GroupBox5);
  top->addStretch();
  outer->addLayout(top);

  auto* grid = new QGridLayout;
  mRawSVData = List(this, grid, 0, "mRawSVData", "Source SVP Data");
  mRawSVData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mRawSVData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  bRawToSVV = Arrow(this, grid, 1, "bRawToSVV");
  mRawSVExtracted = List(this, grid, 2, "mRawSVExtracted", "Raw SV values");
  bSVVtoAveragedSV = Arrow(this, grid, 3, "bSVVtoAveragedSV");
  mSortedAveragedSV = List(this, grid, 4, "mSortedAveragedSV", "Averaged SV Values");
  bAveragedSVtoSVP = Arrow(this, grid, 5, "bAveragedSVtoSVP");
  mSVPColumn = List(this, grid, 6, "mSVPColumn", "SV Column");
  outer->addLayout(grid);

  auto* bottom = new QHBoxLayout;
  cUseSVP = new QCheckBox("Use Sound Velocity Profile", this);
  cUseSVP->setObjectName("cUseSVP");
  bSaveClose = new QPushButton("Save && Close", this);
  bSaveClose->setObjectName("bSaveClose");
  // Save & Close stays disabled until a column is built with status Ok.
  bSaveClose->setEnabled(false);
  bottom->addWidget(cUseSVP);
  bottom->addStretch();
  bottom->addWidget(bSaveClose);
  outer->addLayout(bottom);

  mDefault = new QMenu(this);
  mDefault->setObjectName("mDefault");
  Defaults1 = mDefault->addAction("Defaults");
  Defaults1->setObjectName("Defaults1");
  AutoDedetct1 = mDefault->addAction("Auto Dedetct");
  AutoDedetct1->setObjectName("AutoDedetct1");
  // The menu opens on right-click over the parameters group and over each of its controls,
  // positioned at the click point.
  for (QWidget* w : std::initializer_list<QWidget*>{GroupBox5, eSearchString, eMaxDepth, rSVFirst, rDFirst}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& at) { mDefault->popup(w->mapToGlobal(at)); });
  }
  // The filter turns a double-click in the format edit into a reset to the default format.
  eSearchString->installEventFilter(this);

  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(BitBtn1); });
  connect(bGraph, &QPushButton::clicked, this, [this] { bGraphClick(bGraph); });
  connect(bRawToSVV, &QToolButton::clicked, this, [this] { bRawToSVVClick(bRawToSVV); });
  connect(bSVVtoAveragedSV, &QToolButton::clicked, this, [this] { bSVVtoAveragedSVClick(bSVVtoAveragedSV); });
  connect(bAveragedSVtoSVP, &QToolButton::clicked, this, [this] { bAveragedSVtoSVPClick(bAveragedSVtoSVP); });
  connect(bSaveClose, &QPushButton::clicked, this, [this] { BitBtn2Click(bSaveClose); });
  connect(Defaults1, &QAction::triggered, this, [this] { Defaults1Click(); });
  connect(AutoDedetct1, &QAction::triggered, this, [this] { AutoDedetct1Click(); });
  // toggled fires on programmatic changes too, so setChecked calls in FormCreate and ColumnChanged
  // also run cUseSVPClick.
  connect(cUseSVP, &QCheckBox::toggled, this, &TfSVP::cUseSVPClick);
  // Every change to the column, whether typed or made by a stage, passes through ColumnChanged.
  connect(mSVPColumn, &QPlainTextEdit::textChanged, this, [this] { ColumnChanged(); });
  resize(900, 500);

  FormCreate();
}

double TfSVP::ValidSV(double SV) { return svp::ValidSV(SV); }

void TfSVP::FormCreate() {
  // The array order matches svp::Stage, so index i holds the list of stage i.
  QPlainTextEdit* const lists[svp::kStageCount] = {mRawSVData, mRawSVExtracted, mSortedAveragedSV, mSVPColumn};
  for (int i = 0; i < svp::kStageCount; ++i) {
    std::vector<std::string> lines;
    std::string why;
    // A false return with an empty reason means nothing to load; only an explained failure is
    // logged.
    if (svp::LoadStartList(static_cast<svp::Stage>(i), lines, &why)) SetListLines(lists[i], lines);
    else if (!why.empty())  // the list starts empty, and the events log says why
      AppendEventLog("Sound velocity list not loaded: " + why, EventsLogFileName());
  }

  const IniFile ini;
  eSearchString->setText(Q(ini.ReadString(kSection, "eSearchString", S(eSearchString))));
  eMaxDepth->setText(Q(ini.ReadString(kSection, "eMaxDepth", S(eMaxDepth))));
  rSVFirst->setChecked(ini.ReadBool(kSection, "rSVFirst", true));
  rDFirst->setChecked(ini.ReadBool(kSection, "rDFirst", false));
  const bool use = ini.ReadBool(kSection, "cUseSVP", false);

  // The stored use flag is honoured only when the loaded column holds a value. Checking the box
  // here runs cUseSVPClick, which reports the profile as in use.
  if (use && svp::HasValue(ListLines(mSVPColumn))) {
    cUseSVP->setChecked(true);
  } else if (use) {
    // keepStoredUse_ stops the close handler from overwriting the stored true while the column is
    // empty. Any toggle of the box clears it in cUseSVPClick.
    keepStoredUse_ = true;
    AppendEventLog("The sound velocity profile is stored as in use but its column is empty: the single sound "
                   "velocity of the offsets is used",
                   EventsLogFileName());
  }
}

void TfSVP::FormShow() { RestoreFormPlacement(this, false); }

void TfSVP::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

void TfSVP::FormCloseQuery(QObject* Sender, bool& CanClose) {
  IniFile ini;
  ini.WriteString(kSection, "eSearchString", S(eSearchString));
  ini.WriteString(kSection, "eMaxDepth", S(eMaxDepth));
  ini.WriteBool(kSection, "rSVFirst", rSVFirst->isChecked());
  ini.WriteBool(kSection, "rDFirst", rDFirst->isChecked());
  if (!keepStoredUse_) ini.WriteBool(kSection, "cUseSVP", cUseSVP->isChecked());
  CanClose = true;
}

void TfSVP::closeEvent(QCloseEvent* e) {
  bool canClose = true;
  // FormCloseQuery always allows the close and stores the parameters each time, including the
  // close after Save & Close.
  FormCloseQuery(this, canClose);
  if (canClose) e->accept();
  else e->ignore();
}

bool TfSVP::eventFilter(QObject* watched, QEvent* e) {
  if (watched == eSearchString && e->type() == QEvent::MouseButtonDblClick) {
    eSearchStringDblClick(eSearchString);
    // Returning true consumes the double-click, so the edit does not also handle it.
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

void TfSVP::ConfigureProbeDialog(QFileDialog& dialog) {
  dialog.setWindowTitle("Open");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The entry shows its name alone; its pattern matches every file.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setNameFilter(kProbeFileFilter);
}

QString TfSVP::ChooseProbeFile() {
  // In scripted runs the prompts module supplies the file name instead of a dialog.
  if (prompts::Scripted()) return prompts::OpenFileName(this, "Open", kProbeFileFilter);
  QFileDialog dialog(this);
  ConfigureProbeDialog(dialog);
  // A cancel or an empty selection gives an empty string, which the caller treats as no file
  // chosen.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void TfSVP::BitBtn1Click(QObject* Sender) {
  const QString name = ChooseProbeFile();
  if (name.isEmpty()) return;
  // Read before anything changes: a file that cannot be taken (gone, a FIFO,
  // a device, one too large) is told, and the lists stay as they are.
  std::string bytes, why;
  std::vector<std::string> lines;
  // The read is capped at svp::kMaxProbeFileBytes. why receives the reason from whichever step
  // fails, for the message.
  if (!ReadWholeFile(name.toStdString(), bytes, svp::kMaxProbeFileBytes, &why) ||
      !svp::ProbeFileLines(bytes, lines, &why)) {
    prompts::ShowMessage("The file \"" + name + "\" cannot be read as a sound velocity file: " + Q(why) + ".");
    return;
  }
  // All four lists are cleared because the later stages no longer match the new raw data.
  for (QPlainTextEdit* m : {mRawSVData, mRawSVExtracted, mSortedAveragedSV, mSVPColumn}) m->clear();
  SetListLines(mRawSVData, lines);
}

void TfSVP::bRawToSVVClick(QObject* Sender) {
  for (QPlainTextEdit* m : {mRawSVExtracted, mSortedAveragedSV, mSVPColumn}) m->clear();
  const std::string format = S(eSearchString);
  // An empty problem text means the format can be used. Otherwise no extraction runs, and the
  // three later lists stay cleared.
  const std::string problem = svp::FormatProblem(format);
  if (!problem.empty()) {
    prompts::ShowMessage(Q("The format \"" + format + "\" cannot be used: " + problem + "."));
    return;
  }
  const bool english = English();
  const auto ask = [english](double sv, int line) {
    const std::string value = FloatToStr(sv), number = std::to_string(line + 1);
    const std::string text =
        english ? "Value exceeds SV range! Please correct " + value + " value at line " + number +
                      " in source file. This line will be skipped."
                : "Bu değer belkenen ses hızı aralığında değl! Ses hızı " + value + "'nin bulunduğu satır " +
                      number + " kullanılmayacaktır.";
    return prompts::AskOkCancel(Q(text)) == prompts::Answer::Ok;
  };
  // rSVFirst tells ExtractPairs the column order of each pair.
  const svp::ExtractResult r = svp::ExtractPairs(ListLines(mRawSVData), format, rSVFirst->isChecked(), ask);
  SetListLines(mRawSVExtracted, r.lines);
}

void TfSVP::bSVVtoAveragedSVClick(QObject* Sender) {
  mSortedAveragedSV->clear();
  mSVPColumn->clear();
  // Both later lists are cleared before averaging, so no column built from older averages remains.
  const int maxDepth = svp::ParseMaxDepth(S(eMaxDepth));
  SetListLines(mSortedAveragedSV, svp::AverageByMetre(ListLines(mRawSVExtracted), maxDepth));
}

void TfSVP::bAveragedSVtoSVPClick(QObject* Sender) {
  // The column is replaced only once the new one is known, so a profile in use
  // stays in use when the step succeeds; any failure leaves it empty.
  int maxDepth = 0;
  // Anything thrown by the parse empties the column and is passed on; through ColumnChanged, the
  // emptied column also ends the profile's use.
  try {
    maxDepth = svp::ParseMaxDepth(S(eMaxDepth));
  } catch (...) {
    mSVPColumn->clear();
    throw;
  }
  const svp::ColumnResult r = svp::BuildColumn(ListLines(mSortedAveragedSV), maxDepth);
  const bool english = English();
  // Each status sets both the column and the Save & Close state. BlankTop shows the column but
  // blocks saving, OutOfRange empties it, and Ok shows it and allows saving.
  switch (r.status) {
    case svp::ColumnResult::Status::BlankTop:
      SetListLines(mSVPColumn, r.column);
      bSaveClose->setEnabled(false);
      prompts::ShowMessage(
          english ? QString("SV value at 0 depth cannot be blank. Consider manually adding a value for 0 depth."
                            "Example 0,1500.")
                  : QString("Ses hızı profilinin başlangıcı olan 0 derinlik ve buna ait ses hızı boş olamaz. "
                            "Bu değeri kendiniz doldurup yeniden deneyiniz.") +
                        "\nÖrnek: 0,1500.00");
      return;
    case svp::ColumnResult::Status::OutOfRange:
      mSVPColumn->clear();
      bSaveClose->setEnabled(false);
      prompts::ShowMessage(Q(english ? "SV value at " + std::to_string(r.line) +
                                           " is out of range. Please check, correct retry."
                                     : "Sıra " + std::to_string(r.line) +
                                           " ses hızı değeri hatalı. Lütfen kontrol edin, düzeltin ve tekrar deneyin"));
      return;
    case svp::ColumnResult::Status::Ok:
      SetListLines(mSVPColumn, r.column);
      bSaveClose->setEnabled(true);
      return;
  }
}

void TfSVP::AutoDedetct1Click(QObject* Sender) {
  const std::vector<std::string> probe = ListLines(mRawSVData);
  if (probe.empty()) {
    prompts::ShowMessage("No data loaded. Please load a file first.");
    return;
  }
  // An empty result means no header line named the sound velocity and pressure or depth columns.
  // Otherwise, its format and column order fill the parameters.
  const auto h = svp::DetectHeader(probe);
  if (!h) {
    prompts::ShowMessage("Could not find header line with SV and Pressure/Depth columns.\n"
                         "Please set search string manually.");
    return;
  }
  eSearchString->setText(Q(h->format));
  (h->svFirst ? rSVFirst : rDFirst)->setChecked(true);
  prompts::ShowMessage(Q(svp::DetectionReport(*h, English())));
}

void TfSVP::Defaults1Click(QObject* Sender) {
  eSearchString->setText(kDefaultSearchString);
  eMaxDepth->setText("200");
  // Only rSVFirst is set here. Both radio buttons share GroupBox5 as parent, so auto-exclusivity
  // unchecks rDFirst.
  rSVFirst->setChecked(true);
}

void TfSVP::eSearchStringDblClick(QObject* Sender) { eSearchString->setText(kDefaultSearchString); }

void TfSVP::bGraphClick(QObject* Sender) {
  if (ListLines(mSortedAveragedSV).empty()) {
    prompts::ShowMessage("No data to graph. Please process SVP data first.");
    return;
  }
  // The graph window is made through the link on first use and then kept in the global fSVPGraph.
  if (!fSVPGraph && links_.makeProfileGraph) fSVPGraph = links_.makeProfileGraph();
  if (!fSVPGraph) return;
  fSVPGraph->LoadProfile(ListLines(mSortedAveragedSV));
  // This window stays on top: the editor must open above it, not behind it.
  fSVPGraph->winId();
  if (fSVPGraph->windowHandle() && windowHandle()) fSVPGraph->windowHandle()->setTransientParent(windowHandle());
  // Only an accepted dialog with modified data replaces the averages. The column is then emptied
  // and saving disabled, since it no longer matches the averages.
  if (fSVPGraph->ShowModal() != QDialog::Accepted || !fSVPGraph->Modified) return;
  std::vector<std::string> lines;
  fSVPGraph->StoreProfile(lines);
  SetListLines(mSortedAveragedSV, lines);
  mSVPColumn->clear();
  bSaveClose->setEnabled(false);
  prompts::ShowMessage("Data updated. Please regenerate SVP Column.");
}

void TfSVP::BitBtn2Click(QObject* Sender) {
  // The drawing is saved first, then the dated copies, then the program copies. A write failure
  // throws out of WriteOrThrow before close() is reached.
  if (links_.saveDrawing) links_.saveDrawing();
  SaveDatedCopies();
  SaveProgramCopies();
  close();
}

void TfSVP::cUseSVPClick() {
  keepStoredUse_ = false;
  if (cUseSVP->isChecked()) {
    if (!svp::HasValue(ListLines(mSVPColumn))) {
      // Unchecking fires toggled again, and that nested call reports the profile as not in use
      // before the message appears.
      cUseSVP->setChecked(false);  // runs this handler again for the unchecked state
      prompts::ShowMessage(English() ? "SVP Column is empty. Please load or create an SVP profile first."
                                     : "SVP Sütunu boş. Lütfen önce bir SVP profili yükleyin veya oluşturun.");
      return;
    }
    if (links_.showSoundVelocityUse) links_.showSoundVelocityUse(true);
  } else if (links_.showSoundVelocityUse) {
    links_.showSoundVelocityUse(false);
  }
}

void TfSVP::ColumnChanged() {
  // The depth correction must never use another sound velocity than the one
  // the offsets window names: an emptied column ends the use of the profile.
  if (cUseSVP->isChecked() && !svp::HasValue(ListLines(mSVPColumn))) cUseSVP->setChecked(false);
}

// Both save methods write the same four lists in stage order and differ only in the file names svp
// gives them.
void TfSVP::SaveDatedCopies() const {
  const QPlainTextEdit* const lists[svp::kStageCount] = {mRawSVData, mRawSVExtracted, mSortedAveragedSV, mSVPColumn};
  for (int i = 0; i < svp::kStageCount; ++i)
    WriteOrThrow(svp::DatedListFile(static_cast<svp::Stage>(i)), ListFileText(lists[i]));
}

void TfSVP::SaveProgramCopies() const {
  const QPlainTextEdit* const lists[svp::kStageCount] = {mRawSVData, mRawSVExtracted, mSortedAveragedSV, mSVPColumn};
  for (int i = 0; i < svp::kStageCount; ++i)
    WriteOrThrow(svp::ProgramListFile(static_cast<svp::Stage>(i)), ListFileText(lists[i]));
}
